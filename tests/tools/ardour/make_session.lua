-- ardour7-lua make_session.lua DIR NAME [KIND]
--
-- Builds the session the end-to-end test renders: one mono track (one input,
-- one output, so no panner) that records a few seconds of the dummy
-- backend's sine sweep, with the take moved to 1 s so that the export starts
-- with a second of silence.  Snapshot "dry" is saved before the plug-in is
-- inserted; snapshot NAME after it, with the three parameters set.  KIND
-- is the plug-in format Ardour loads it as: VST3 (the default) or LV2.
local dir, name, kind = arg[1], arg[2], arg[3] or "VST3"
assert(dir and name, "usage: make_session.lua DIR NAME [KIND]")
assert(ARDOUR.PluginType[kind], "no plug-in format " .. kind)

-- Values whose normalized forms (0.25, 0.75, 0.625) are exact in the single
-- precision Ardour keeps control values in, so that the plug-in receives
-- the same numbers as the render tool's percent options give.
local settings = { 25, 75, 62.5 }

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend and not backend:isnil(), "no dummy backend")
backend:set_device_name("Sine Sweep")
backend:set_driver("10x Speed")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")
assert(create_session(dir, name, 48000), "create_session failed")

local tracks = Session:new_audio_track(1, 1, nil, 1, "Cab", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()

-- Record: at ten times real speed 0.3 s of waiting gives about 3 s of audio.
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
ARDOUR.LuaAPI.usleep(100000)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
Session:disable_record(false, false)

-- The take lands in the playlist once the butler has written it, which on a
-- loaded machine can be after the stop: wait for it (a few seconds at most)
-- rather than move an empty region.
local take, length = nil, 0
for _ = 1, 50 do
  take = nil
  for region in track:playlist():region_list():iter() do take = region end
  length = take and take:length():samples() or 0
  if length > 0 then break end
  ARDOUR.LuaAPI.usleep(100000)
end
assert(take and length > 0, "nothing was recorded")
take:set_position(Temporal.timepos_t(48000))
local range = Session:locations():session_range_location()
range:set_start(Temporal.timepos_t(0), false)
range:set_end(Temporal.timepos_t(48000 + length), false)
print(string.format("take: %d samples at 48000", length))
Session:save_state("dry", false, false, false, false, false)

local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Grindstave cab simulator example", ARDOUR.PluginType[kind], "")
assert(not plugin:isnil(), "Ardour did not find the plug-in")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in did not go on the track")
local insert = plugin:to_insert()
local info = insert:plugin(0):get_info()
print(string.format("plugin: %s | %s | %s | %d in %d out", insert:plugin(0):name(), info.creator, info.category,
                    track:n_inputs():n_audio(), track:n_outputs():n_audio()))
for i, value in ipairs(settings) do
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, i - 1, value), "set_processor_param failed")
end
-- Let a few engine cycles hand the values to the plug-in before saving.
ARDOUR.LuaAPI.usleep(100000)
-- parameter_label takes the plug-in's own parameter number (an LV2 port
-- index); get_processor_param counts control inputs.
for i = 0, 2 do
  local own = insert:plugin(0):nth_parameter(i, true)
  print(string.format("param %d %s = %.6f", i, insert:plugin(0):parameter_label(own),
                      ARDOUR.LuaAPI.get_processor_param(plugin, i, true)))
end
Session:save_state("", false, false, false, false, false)
close_session()
print("session saved")
