-- ardour7-lua presets.lua DIR NAME
--
-- Puts the plug-in on a mono track of a new session, lists the presets
-- Ardour finds for it, loads each in turn and prints the values the plug-in
-- then reports, one line "preset LABEL: V0 V1 V2" each (percent, in
-- parameter order).  The session is saved after the last preset is loaded,
-- so that its saved plug-in state shows what the processor itself took.
local dir, name = arg[1], arg[2]
assert(dir and name, "usage: presets.lua DIR NAME")

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")
assert(create_session(dir, name, 48000), "create_session failed")
local tracks = Session:new_audio_track(1, 1, nil, 1, "Cab", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Grindstave cab simulator example", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour did not find the plug-in")
assert(tracks:front():add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in did not go on the track")
local instance = plugin:to_insert():plugin(0)

local last
for _, record in ipairs(instance:get_info():get_presets(false):table()) do
  assert(instance:load_preset(record), "Ardour could not load preset " .. record.label)
  -- A few engine cycles, so that the processor has taken the state.
  ARDOUR.LuaAPI.usleep(100000)
  local values = {}
  for i = 0, 2 do values[#values + 1] = string.format("%.6f", ARDOUR.LuaAPI.get_processor_param(plugin, i, true)) end
  print(string.format("preset %s: %s", record.label, table.concat(values, " ")))
  last = record.label
end
assert(last, "Ardour lists no preset for the plug-in")
print("last loaded: " .. last)
Session:save_state("", false, false, false, false, false)
close_session()
