-- wrk script: the game's three operations in equal parts, as multipart forms, against accounts
-- made before the run (accounts.lua, written by load.sh). Registrations use a pool of LOAD_DEVICES
-- devices (100,000 unless set), so most are new at first and seen-before later, as launches are.
-- With LOAD_WARM=1 it only registers the devices of the pool in order, from LOAD_WARM_FROM on,
-- and prints how far all its threads got (warmed to: N); load.sh runs it until the whole pool is
-- known, so that the timed runs meet a service in its steady state. Prints the non-200 count.
local accounts = dofile(os.getenv("LOAD_ACCOUNTS"))
local devices = tonumber(os.getenv("LOAD_DEVICES") or "100000")
local warm = os.getenv("LOAD_WARM") == "1"
local boundary = "reefdashloadboundary"
local save = '{"BestScore":4321.0,"GamePlayPerDay":130.0,"Skin2":1.0,"FirstLogin":1.0}'

local function form(fields)
  local parts = {}
  for i = 1, #fields, 2 do
    parts[#parts + 1] = "--" .. boundary .. "\r\nContent-Disposition: form-data; name=\"" ..
      fields[i] .. "\"\r\n\r\n" .. fields[i + 1] .. "\r\n"
  end
  return table.concat(parts) .. "--" .. boundary .. "--\r\n"
end

local headers = {["Content-Type"] = "multipart/form-data; boundary=" .. boundary}
-- Globals, not locals: done() reads them from each thread's state (thread:get).
failures = 0
local threads = {}

function setup(thread)
  table.insert(threads, thread)
  -- Each thread warms its own share of the pool: devices first, first + stride, ...
  thread:set("first", #threads)
end

function init()
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
  next_device = tonumber(os.getenv("LOAD_WARM_FROM") or "1") + first - 1
  stride = tonumber(os.getenv("LOAD_THREADS") or "1")
end

local function register(device)
  return wrk.format("POST", "/player/register/", headers,
    form({"realm", "bubblefin_reefdash", "device_id", "load-" .. device}))
end

function request()
  if warm then
    -- Past its share of the pool a thread registers its last device again, which costs little.
    local device = next_device
    if next_device + stride <= devices then next_device = next_device + stride end
    return register(device)
  end
  local pick = math.random(3)
  local account = accounts[math.random(#accounts)]
  if pick == 1 then
    return register(math.random(devices))
  elseif pick == 2 then
    return wrk.format("POST", "/player/set_meta/", headers,
      form({"private_key", account[2], "key", "reefdash/userinfo", "value", save}))
  end
  return wrk.format("POST", "/player/get_meta/", headers,
    form({"public_key", account[1], "key", "reefdash/userinfo"}))
end

function response(status)
  if status ~= 200 then failures = failures + 1 end
end

function done()
  local total, reached = 0, devices
  for _, thread in ipairs(threads) do
    total = total + (thread:get("failures") or 0)
    local stopped_at = thread:get("next_device")
    -- A thread at the end of its share has sent everything of it.
    if stopped_at + thread:get("stride") <= devices then reached = math.min(reached, stopped_at) end
  end
  io.write(string.format("non-200 answers: %d\n", total))
  if warm then io.write(string.format("warmed to: %d\n", reached)) end
end
