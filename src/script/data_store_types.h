#pragma once

#include <string>

// A request handed to the host's data-store backend. Values travel as the hex
// text of one encoded value.
struct DataStoreRequest {
    std::string op; // "get", "set" or "remove"
    std::string store;
    std::string key;
    std::string value; // "set" only
};

// ok with data = hex text of one value (empty: no value), or not ok with data
// = an error text for the script.
struct DataStoreResult {
    bool ok = false;
    std::string data;
};
