-- A session check in a real host, run by tools/ardour_check.sh under ardour7-lua:
--   ardour7-lua ardour_session_check.lua <session folder>
-- On the "None (Dummy)" backend it puts each of the three chorus classes on a stereo track fed
-- by a sine wave, rolls a few seconds, sets one parameter per class, saves the session, loads it
-- again and reads the values back. Exits 0 when all holds, 1 at the first failure.

local sessionDir = arg and arg[1]
local sessionName = "chorus-check"

-- One track per class; each sets another parameter (index, plain value as the host shows it).
local classes = {
  { name = "Tarvin Chorus", param = 3, label = "Mix", value = 25 },
  { name = "Tarvin Chorus (Orlen)", param = 2, label = "Depth", value = 40 },
  { name = "Tarvin Chorus (Generic)", param = 4, label = "Drift", value = 60 },
}
local paramLabels = { "Speed", "Stages", "Depth", "Mix", "Drift" }

-- Stops the audio threads before the process exits, as the host does when it quits: exit()
-- runs the module's static destructors, which must not race with a process call.
local function quit(code)
  io.stdout:flush()
  pcall(function() AudioEngine:stop(false) end)
  os.exit(code)
end

local function fail(msg)
  print("FAIL: " .. msg)
  quit(1)
end

local function note(msg)
  print("ok: " .. msg)
  io.stdout:flush()
end

local function trackName(i) return "Chorus " .. i end

local function sleep(seconds) ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000)) end

-- The host's identifier of a VST 3 class by its name, or nil.
local function classID(name)
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.VST3 and info.name == name then return info.unique_id end
  end
  return nil
end

-- The chorus on a track, or nil.
local function chorusOf(route)
  local proc = route:nth_plugin(0)
  if proc:isnil() then return nil end
  return proc
end

-- Rolls for the given time and checks that the tracks carried signal through their plug-ins.
local function roll(seconds, what)
  local start = Session:transport_sample()
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(seconds)
  if not Session:transport_rolling() then fail(what .. ": transport does not roll") end
  local moved = Session:transport_sample() - start
  if moved < (seconds - 1) * Session:nominal_sample_rate() then
    fail(what .. ": only " .. moved .. " samples processed")
  end
  for i = 1, #classes do
    local route = Session:route_by_name(trackName(i))
    for ch = 0, 1 do
      local level = route:peak_meter():meter_level(ch, ARDOUR.MeterType.MeterPeak)
      if not (level > -40) then
        fail(string.format("%s: %s channel %d is silent (%g dBFS)", what, trackName(i), ch, level))
      end
    end
  end
  note(string.format("%s: %d samples processed, every output carries the signal", what, moved))
end

local function checkClasses(what)
  for i, c in ipairs(classes) do
    local route = Session:route_by_name(trackName(i))
    if route:isnil() then fail(what .. ": no track " .. trackName(i)) end
    local proc = chorusOf(route)
    if not proc then fail(what .. ": no plug-in on " .. trackName(i)) end
    local plugin = proc:to_insert():plugin(0)
    if plugin:name() ~= c.name then fail(what .. ": " .. trackName(i) .. " holds " .. plugin:name()) end
    if plugin:parameter_count() ~= #paramLabels then
      fail(what .. ": " .. c.name .. " has " .. plugin:parameter_count() .. " parameters")
    end
    for p = 0, #paramLabels - 1 do
      if plugin:parameter_label(p) ~= paramLabels[p + 1] then
        fail(what .. ": " .. c.name .. " parameter " .. p .. " is " .. plugin:parameter_label(p))
      end
    end
  end
  note(what .. ": three classes with their names and parameters")
end

local function checkValues(what)
  for i, c in ipairs(classes) do
    local proc = chorusOf(Session:route_by_name(trackName(i)))
    local v = ARDOUR.LuaAPI.get_processor_param(proc, c.param, true)
    if math.abs(v - c.value) > 1e-3 then
      fail(string.format("%s: %s %s is %.9g, want %g", what, c.name, c.label, v, c.value))
    end
  end
  note(what .. ": every set value reads back")
end

local function main()
  if not sessionDir then fail("usage: ardour7-lua ardour_session_check.lua <session folder>") end

  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  if not backend or backend:isnil() then fail("no None (Dummy) backend") end
  if backend:set_device_name("Sine Wave") ~= 0 then fail("the dummy backend has no sine input") end

  local s = create_session(sessionDir, sessionName, 48000)
  if not s then fail("cannot create the session in " .. sessionDir) end

  for i, c in ipairs(classes) do
    local tracks = Session:new_audio_track(2, 2, nil, 1, trackName(i),
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    if tracks:size() ~= 1 then fail("cannot add " .. trackName(i)) end
    local track = tracks:front()
    -- Tracks play their input while rolling, so the plug-in gets the sine.
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
      PBD.GroupControlDisposition.NoGroup)
    local id = classID(c.name)
    if not id then fail("the host does not list " .. c.name .. " (is VST3_PATH set?)") end
    local proc = ARDOUR.LuaAPI.new_plugin(Session, id, ARDOUR.PluginType.VST3, "")
    if proc:isnil() then fail("the host cannot instantiate " .. c.name) end
    if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("cannot insert " .. c.name) end
  end
  checkClasses("created")
  roll(3, "first run")

  for i, c in ipairs(classes) do
    local proc = chorusOf(Session:route_by_name(trackName(i)))
    if not ARDOUR.LuaAPI.set_processor_param(proc, c.param, c.value) then
      fail("cannot set " .. c.label .. " of " .. c.name)
    end
  end
  -- A value reaches the plug-in's saved state only after some processing.
  sleep(0.5)
  checkValues("set")

  if Session:save_state("", false, false, false, false, false) ~= 0 then fail("cannot save the session") end
  note("saved")
  close_session()

  if not load_session(sessionDir, sessionName) then fail("cannot load the saved session") end
  checkClasses("reloaded")
  checkValues("reloaded")
  roll(2, "run after reload")
  checkValues("after the second run")
  print("PASS: Ardour session check")
  io.stdout:flush()
end

local ok, err = pcall(main)
if not ok then fail(tostring(err)) end
-- A second close_session() after load_session() hangs in this host version: leave at once.
quit(0)
