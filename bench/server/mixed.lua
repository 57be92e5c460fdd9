-- wrk script: the game's three operations in equal parts, as multipart forms, against accounts
-- made before the run (accounts.lua, written by load.sh). Registrations use a pool of devices,
-- so most are new at first and seen-before later, as launches are. Prints the non-200 count.
local accounts = dofile(os.getenv("LOAD_ACCOUNTS"))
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
local failures = 0
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init()
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
end

function request()
  local pick = math.random(3)
  local account = accounts[math.random(#accounts)]
  if pick == 1 then
    return wrk.format("POST", "/player/register/", headers,
      form({"realm", "bubblefin_reefdash", "device_id", "load-" .. math.random(100000)}))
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
  local total = 0
  for _, thread in ipairs(threads) do total = total + (thread:get("failures") or 0) end
  io.write(string.format("non-200 answers: %d\n", total))
end
