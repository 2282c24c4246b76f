-- ardour7-lua bypass.lua DIR NAME OFF ON
--
-- Opens the session NAME (made by make_session.lua with the LV2 plug-in)
-- and bypasses the plug-in as Ardour's own bypass button does.  Ardour
-- bypasses a plug-in that designates an enable port through that port, and
-- keeps it running: "bypass: enabled E, active A, port P" before, while
-- bypassed and after.  Then the same switch as automation of that control,
-- off from sample OFF and on again from sample ON, saved as the snapshot
-- "bypass", whose export shows both changes.
local dir, name, off, on = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4])
assert(dir and name and off and on, "usage: bypass.lua DIR NAME OFF ON")

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the audio engine did not start")
assert(load_session(dir, name), "load_session failed")
local plugin = Session:route_by_name("Cab"):nth_plugin(0)
assert(not plugin:isnil(), "the plug-in is gone from the track")
local insert = plugin:to_insert()

-- The enable port is the fourth control input.
local function show(when)
  ARDOUR.LuaAPI.usleep(100000)
  print(string.format("bypass %s: enabled %s, active %s, port %.1f", when, tostring(insert:enabled()),
                      tostring(plugin:active()), ARDOUR.LuaAPI.get_processor_param(plugin, 3, true)))
end
show("before")
insert:enable(false)
show("bypassed")
insert:enable(true)
show("after")

-- The list of the fourth control input; the control by the port's index.
local list = ARDOUR.LuaAPI.plugin_automation(plugin, 3)
local control = insert:to_automatable():automation_control(
  Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 5), false)
assert(not list:isnil() and not control:isnil(), "the enable port has no automation")
list:clear_list()
list:add(Temporal.timepos_t(0), 1, false, false)
list:add(Temporal.timepos_t(off), 0, false, false)
list:add(Temporal.timepos_t(on), 1, false, false)
control:set_automation_state(ARDOUR.AutoState.Play)
print(string.format("automation: off at %d, on at %d", off, on))
Session:save_state("bypass", false, false, false, false, false)
close_session()
