-- ardour7-lua presets.lua DIR NAME
--
-- Opens the session NAME (made by make_session.lua with the LV2 plug-in),
-- lists the presets Ardour finds for the plug-in and loads each in turn.
-- For each it prints "preset N LABEL: V0 V1 V2" (the values the plug-in then
-- reports, in percent, in parameter order) and saves the session as the
-- snapshot "preset-N", whose export is that preset's render.
local dir, name = arg[1], arg[2]
assert(dir and name, "usage: presets.lua DIR NAME")

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")
assert(load_session(dir, name), "load_session failed")
local plugin = Session:route_by_name("Cab"):nth_plugin(0)
assert(not plugin:isnil(), "the plug-in is gone from the track")
local instance = plugin:to_insert():plugin(0)

local count = 0
for _, record in ipairs(instance:get_info():get_presets(false):table()) do
  assert(instance:load_preset(record), "Ardour could not load preset " .. record.label)
  -- A few engine cycles, so that the ports hold the values.
  ARDOUR.LuaAPI.usleep(100000)
  count = count + 1
  local values = {}
  for i = 0, 2 do values[#values + 1] = string.format("%.6f", ARDOUR.LuaAPI.get_processor_param(plugin, i, true)) end
  print(string.format("preset %d %s: %s", count, record.label, table.concat(values, " ")))
  Session:save_state("preset-" .. count, false, false, false, false, false)
end
assert(count > 0, "Ardour lists no preset for the plug-in")
close_session()
