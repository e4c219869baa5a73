-- One measured session for tools/ardour_session_bench.sh, run by ardour7-lua. The settings come
-- from the environment, as the host's launcher takes a leading "-" of a plain argument for an
-- option of its own:
--   BENCH_SESSION  folder for the new session (must not exist yet)
--   BENCH_MODE     "chorus" (default) or "reference"
--   BENCH_PROGRAM  factory program index of the chorus (0 Default, 8 Extreme)
--   BENCH_N        number of stereo busses, each: noise generator -> chorus
--   BENCH_SECONDS  measured time, BENCH_WARMUP time rolled before it (seconds)
--   BENCH_THREADS  the host's process thread count setting (unset: the host's default)
--
-- The session runs on the "None (Dummy)" backend at normal (real-time) speed, 1024-sample cycles
-- at 48 kHz. Each bus gets the host's "ACE Noise" (uniform white noise at -18 dBFS; each
-- generator is seeded on its own, so every instance sees other audio) and then the class
-- "Tarvin Chorus" with the factory program loaded through the host's preset list (or, should the
-- module not list it, with the program's values set one by one). After the warm-up the host's
-- per-insert timing is cleared; after the measured time each insert's statistics are read.
--
-- Prints "RESULT key=value ..." lines for the caller; exits 1 with "FAIL: ..." at any problem.
-- "reference" mode puts "ACE Amplifier" after the noise in one bus instead of the chorus, to show
-- what a trivial insert costs in this host.

io.stdout:setvbuf("line")

local chorusName = "Tarvin Chorus"
-- Fallback only: the values a program stands for, should the host not list the program.
local programs = {
  [0] = { name = "Default", values = { 0.2, 4, 5, 50, 8 } },
  [8] = { name = "Extreme", values = { 0.33, 8, 100, 72.7, 33.6 } },
}
local paramLabels = { "Speed", "Stages", "Depth", "Mix", "Drift" }

local function quit(code)
  io.stdout:flush()
  -- The audio threads stop before exit() runs the module's static destructors.
  pcall(function() AudioEngine:stop(false) end)
  os.exit(code)
end

local function fail(msg)
  print("FAIL: " .. msg)
  quit(1)
end

local function env(name, default)
  local v = os.getenv(name)
  if v == nil or v == "" then return default end
  return v
end

local function envNumber(name, default)
  local v = env(name, nil)
  if v == nil then return default end
  local n = tonumber(v)
  if not n then fail(name .. " is not a number: " .. v) end
  return n
end

local function sleep(seconds) ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000)) end

local sessionDir = env("BENCH_SESSION", nil)
local mode = env("BENCH_MODE", "chorus")
local programIndex = math.floor(envNumber("BENCH_PROGRAM", 0))
local count = math.floor(envNumber("BENCH_N", 1))
local seconds = envNumber("BENCH_SECONDS", 8)
local warmup = envNumber("BENCH_WARMUP", 1)
local threads = envNumber("BENCH_THREADS", nil)

-- The one VST 3 class of that name, which must come from this run's own VST3_PATH: with two
-- copies of the module in reach, the host would pick either.
local function chorusClass()
  local found = {}
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.VST3 and info.name == chorusName then
      found[#found + 1] = info
    end
  end
  if #found == 0 then fail("the host does not list " .. chorusName .. " (is VST3_PATH set?)") end
  if #found > 1 then fail("the host lists " .. #found .. " classes named " .. chorusName) end
  local root = env("VST3_PATH", "")
  if root ~= "" and found[1].path:sub(1, #root) ~= root then
    fail(chorusName .. " comes from " .. found[1].path .. ", not from " .. root)
  end
  return found[1].unique_id
end

local function addProcessor(route, proc, index, what)
  if proc:isnil() then fail("the host cannot instantiate " .. what) end
  if route:add_processor_by_index(proc, index, nil, true) ~= 0 then
    fail("cannot insert " .. what .. " into " .. route:name())
  end
  return proc
end

-- Loads the factory program; returns how: "preset" or "parameters".
local function loadProgram(proc, id)
  local program = programs[programIndex]
  local plugin = proc:to_insert():plugin(0)
  local uri = string.format("VST3-P:%s:%04d", id, programIndex)
  local preset = plugin:preset_by_uri(uri)
  if preset and preset.valid and preset.label == program.name then
    if not plugin:load_preset(preset) then fail("the host cannot load the preset " .. program.name) end
    return "preset"
  end
  for p = 0, #paramLabels - 1 do
    if not ARDOUR.LuaAPI.set_processor_param(proc, p, program.values[p + 1]) then
      fail("cannot set " .. paramLabels[p + 1])
    end
  end
  return "parameters"
end

local function paramsOf(proc)
  local out = {}
  for p = 0, #paramLabels - 1 do
    out[#out + 1] = string.format("%s=%.6g", paramLabels[p + 1], ARDOUR.LuaAPI.get_processor_param(proc, p, true))
  end
  return table.concat(out, ",")
end

local function stats(proc, what)
  local ok, t = proc:to_insert():get_stats(0, 0, 0, 0)
  if not ok then fail("no timing statistics for " .. what) end
  return { min = t[1], max = t[2], avg = t[3], dev = t[4] }
end

local function main()
  if not sessionDir then fail("BENCH_SESSION is not set") end
  if mode ~= "chorus" and mode ~= "reference" then fail("BENCH_MODE is " .. mode) end
  if mode == "chorus" and not programs[programIndex] then
    fail("BENCH_PROGRAM must be 0 or 8, not " .. programIndex)
  end
  if count < 1 then fail("BENCH_N must be at least 1") end

  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  if not backend or backend:isnil() then fail("no None (Dummy) backend") end
  if backend:set_driver("Normal Speed") ~= 0 then fail("the dummy backend has no normal speed") end
  if backend:set_device_name("Silence") ~= 0 then fail("the dummy backend has no silent input") end
  if backend:set_sample_rate(48000) ~= 0 then fail("the dummy backend refuses 48 kHz") end
  if backend:set_buffer_size(1024) ~= 0 then fail("the dummy backend refuses 1024-sample cycles") end
  if threads then ARDOUR.config():set_processor_usage(math.floor(threads)) end

  if not create_session(sessionDir, "bench", 48000) then fail("cannot create a session in " .. sessionDir) end
  if Session:get_block_size() ~= 1024 or Session:nominal_sample_rate() ~= 48000 then
    fail(string.format("the session runs %d-sample cycles at %g Hz", Session:get_block_size(),
      Session:nominal_sample_rate()))
  end

  local id = mode == "chorus" and chorusClass() or nil
  local busses = Session:new_audio_route(2, 2, nil, count, "Bench",
    ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order)
  if busses:size() ~= count then fail("cannot add " .. count .. " busses") end

  local measured, noises, how, params = {}, {}, nil, nil
  for bus in busses:iter() do
    noises[#noises + 1] = addProcessor(bus, ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise"), 0, "ACE Noise")
    if mode == "chorus" then
      local proc = addProcessor(bus, ARDOUR.LuaAPI.new_plugin(Session, id, ARDOUR.PluginType.VST3, ""), 1, chorusName)
      local used = loadProgram(proc, id)
      if how and used ~= how then fail("the program loads one way on one bus and another on the next") end
      how = used
      measured[#measured + 1] = proc
    else
      measured[#measured + 1] = addProcessor(bus, ARDOUR.LuaAPI.new_luaproc(Session, "ACE Amplifier"), 1, "ACE Amplifier")
    end
  end

  local rate = Session:nominal_sample_rate()
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(warmup)
  if not Session:transport_rolling() then fail("transport does not roll") end
  if mode == "chorus" then
    -- Every bus shows the same program once it has processed.
    params = paramsOf(measured[1])
    for i = 2, #measured do
      if paramsOf(measured[i]) ~= params then fail("bus " .. i .. " holds " .. paramsOf(measured[i])) end
    end
  end

  -- The first cycles pay for instantiation and first touches of memory: time only what follows.
  for _, p in ipairs(measured) do p:to_insert():clear_stats() end
  for _, p in ipairs(noises) do p:to_insert():clear_stats() end
  local start = Session:transport_sample()
  local loadSum, loadCount = 0, 0
  local t = 0
  while t < seconds do
    local step = math.min(0.5, seconds - t)
    sleep(step)
    t = t + step
    loadSum = loadSum + AudioEngine:get_dsp_load()
    loadCount = loadCount + 1
  end
  local moved = Session:transport_sample() - start

  local sum, devSum, lo, hi, noiseSum = 0, 0, math.huge, 0, 0
  for i, p in ipairs(measured) do
    local s = stats(p, "insert " .. i)
    sum = sum + s.avg
    devSum = devSum + s.dev
    lo = math.min(lo, s.min)
    hi = math.max(hi, s.max)
  end
  for i, p in ipairs(noises) do noiseSum = noiseSum + stats(p, "noise " .. i).avg end

  for bus in busses:iter() do
    for ch = 0, 1 do
      local level = bus:peak_meter():meter_level(ch, ARDOUR.MeterType.MeterPeak)
      if not (level > -60) then
        fail(string.format("%s channel %d is silent (%g dBFS)", bus:name(), ch, level))
      end
    end
  end

  print(string.format(
    "RESULT avg=%.3f dev=%.3f min=%d max=%d noise=%.3f speed=%.3f load=%.1f inserts=%d load_by=%s params=%s",
    sum / #measured, devSum / #measured, lo, hi, noiseSum / #noises, moved / (seconds * rate),
    loadSum / loadCount, #measured, how or "-", params or "-"))
end

local ok, err = pcall(main)
if not ok then fail(tostring(err)) end
quit(0)
