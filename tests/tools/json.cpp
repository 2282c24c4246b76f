/*
 * Parses JSON by recursive descent: parseJson starts a Reader at index 0, and value() calls itself
 * for array items and object members and string() for keys and text. The methods share the one
 * index i, which moves only forward, and a false from string() or value() ends the whole parse.
 * The tree is built by value, and find() then searches an object's members.
 */
#include "json.h"

#include <cstdlib>

namespace {

struct Reader {
    const std::string& s;
    std::size_t i = 0;

    void space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    bool take(char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Needs i within the text, as compare throws beyond it; value() checks that first. A literal
    // cut short by the end of the text compares unequal.
    bool word(const char* w) {
        std::size_t n = std::char_traits<char>::length(w);
        if (s.compare(i, n, w) != 0) return false;
        i += n;
        return true;
    }

    bool string(std::string* out) {
        if (!take('"')) return false;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (i >= s.size()) return false;
            char e = s[i++];
            switch (e) {
            case '"': case '\\': case '/': *out += e; break;
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            case 'r': *out += '\r'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'u': {
                if (i + 4 > s.size()) return false;
                unsigned code = static_cast<unsigned>(std::strtoul(s.substr(i, 4).c_str(), nullptr, 16));
                i += 4;
                if (code >= 0x80) return false;  // the files here are ASCII
                *out += static_cast<char>(code);
                break;
            }
            default: return false;
            }
        }
        // The loop also stops at the end of the text, where take() fails, so an unterminated
        // string is refused.
        return take('"');
    }

    bool value(JsonValue* v) {
        space();
        if (i >= s.size()) return false;
        char c = s[i];
        if (c == '"') {
            v->kind = JsonValue::String;
            return string(&v->text);
        }
        if (c == '{') {
            ++i;
            v->kind = JsonValue::Object;
            if (take('}')) return true;
            do {
                std::string key;
                JsonValue member;
                if (!string(&key) || !take(':') || !value(&member)) return false;
                v->members.emplace_back(key, member);
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++i;
            v->kind = JsonValue::Array;
            if (take(']')) return true;
            do {
                JsonValue item;
                if (!value(&item)) return false;
                v->items.push_back(item);
            } while (take(','));
            return take(']');
        }
        if (word("true")) return v->kind = JsonValue::Bool, v->boolean = true, true;
        if (word("false")) return v->kind = JsonValue::Bool, v->boolean = false, true;
        if (word("null")) return v->kind = JsonValue::Null, true;
        char* end = nullptr;
        v->number = std::strtod(s.c_str() + i, &end);
        // strtod leaves end where it began if it finds no number. In "[1,]" the value after the
        // comma starts at ']' and is refused here.
        if (end == s.c_str() + i) return false;
        i = static_cast<std::size_t>(end - s.c_str());
        v->kind = JsonValue::Number;
        return true;
    }
};

}  // namespace

// Duplicate keys are all kept, and the first in file order is found. The pointer leads into
// members, so it lasts no longer than that vector stays unchanged.
const JsonValue* JsonValue::find(const std::string& key) const {
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

std::optional<JsonValue> parseJson(const std::string& text) {
    Reader r{text};
    JsonValue v;
    if (!r.value(&v)) return std::nullopt;
    r.space();
    // Text left over is an error: "{} x" stops at index 3 of 4.
    if (r.i != text.size()) return std::nullopt;
    return v;
}
