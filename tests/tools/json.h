// A small JSON reader for the tests: enough to take moduleinfo.json apart
// without trusting the program that wrote it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                             // Array
    std::vector<std::pair<std::string, JsonValue>> members;   // Object, in file order

    // The member named `key` of an object, or null if there is none.
    const JsonValue* find(const std::string& key) const;
};

// The whole of `text` as one JSON value; empty on any syntax error.
std::optional<JsonValue> parseJson(const std::string& text);
