#pragma once

// The runtime's own Luau chunk "=helpers": the script-visible functions that
// are easier to write in Luau (they wait or call back into scripts). Scripts
// never see the table, only the functions the object model hands out.
//
// Every script is handed these same functions, and setfenv can give a Luau
// function any environment: a function here that read a global when called
// would run whatever the last script to swap its environment put there, on
// the thread of whichever script calls it next. So the chunk reads the
// shared globals once, as it loads, and its functions read only locals.
inline constexpr const char* helpersSource = R"luau(
local task, warn, tostring, error, table = task, warn, tostring, error, table
local helpers = {}

function helpers.waitForChild(instance, name, timeout)
	local child = instance:FindFirstChild(name)
	if child ~= nil then
		return child
	end
	local waited = 0
	local warned = false
	while true do
		waited += task.wait(0.05)
		child = instance:FindFirstChild(name)
		if child ~= nil then
			return child
		end
		if timeout ~= nil then
			if waited >= timeout then
				return nil
			end
		elseif not warned and waited >= 5 then
			warned = true
			warn('Infinite yield possible on WaitForChild("' .. tostring(name) .. '")')
		end
	end
end

-- Level 3 blames the script line that called the data-store method.
local function request(op, store, key, value)
	local ok, result = helpers.dataRequest(op, store, key, value)
	if not ok then
		error(result, 3)
	end
	return result
end

function helpers.getAsync(store, key)
	return request("get", store, key)
end

function helpers.setAsync(store, key, value)
	request("set", store, key, value)
end

function helpers.removeAsync(store, key)
	local old = request("get", store, key)
	request("remove", store, key)
	return old
end

function helpers.updateAsync(store, key, transform)
	local new = transform(request("get", store, key))
	if new ~= nil then
		request("set", store, key, new)
	end
	return new
end

function helpers.incrementAsync(store, key, delta)
	return helpers.updateAsync(store, key, function(old)
		return (old or 0) + (delta or 1)
	end)
end

function helpers.invokeServer(remote, ...)
	local ok, results = helpers.invoke(remote, ...)
	if not ok then
		error(results, 2)
	end
	return table.unpack(results, 1, results.n)
end

return helpers
)luau";
