-- ardour7-lua reopen_session.lua DIR NAME
--
-- Opens the saved session again and prints the plug-in's parameters as the
-- restored plug-in reports them, one "param INDEX TITLE = VALUE" line each.
local dir, name = arg[1], arg[2]
assert(dir and name, "usage: reopen_session.lua DIR NAME")

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")
assert(load_session(dir, name), "load_session failed")

local track = Session:route_by_name("Cab")
assert(not track:isnil(), "the track is gone")
local plugin = track:nth_plugin(0)
assert(not plugin:isnil(), "the plug-in is gone from the track")
local insert = plugin:to_insert()
print(string.format("plugin: %s | active %s", insert:plugin(0):name(), tostring(plugin:active())))
-- parameter_label takes the plug-in's own parameter number (an LV2 port
-- index); get_processor_param counts control inputs.
for i = 0, 2 do
  local own = insert:plugin(0):nth_parameter(i, true)
  print(string.format("param %d %s = %.6f", i, insert:plugin(0):parameter_label(own),
                      ARDOUR.LuaAPI.get_processor_param(plugin, i, true)))
end
close_session()
print("session reopened")
