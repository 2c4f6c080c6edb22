// A small reader of the game's state dumps, for the tests that play scripts.
#pragma once

#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvaro::Tovrin::app {

// Turns one line of JSON text into a tree of values that the tests then query. Parse hands the
// text to a Reader, whose recursive descent looks at the next character to choose a branch and
// calls itself for each nested value. A type tag tells which field of a node holds its value, and
// the accessors check it, so a wrong type or a missing member throws instead of giving a default.
// Malformed text ends in an exception too.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // The reference points into this node, so it lasts only as long as the tree does.
    const Json& operator[](const std::string& key) const {
        auto it = members.find(key);
        if (type != Type::Object || it == members.end())
            throw std::runtime_error("no member " + key);
        return it->second;
    }
    const Json& operator[](std::size_t i) const { return items.at(i); }
    // A scalar gives 0, because its member map stays empty.
    std::size_t size() const { return type == Type::Array ? items.size() : members.size(); }
    double num() const {
        if (type != Type::Number)
            throw std::runtime_error("not a number");
        return number;
    }
    // Drops the fraction, toward zero: 2.9 gives 2 and -2.9 gives -2.
    int i() const { return static_cast<int>(num()); }
    bool b() const {
        if (type != Type::Bool)
            throw std::runtime_error("not a bool");
        return boolean;
    }
    const std::string& str() const {
        if (type != Type::String)
            throw std::runtime_error("not a string");
        return string;
    }
};

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}
    Json Document() {
        Json v = Value();
        Skip();
        // Blanks after the value are skipped first, so "1 " passes while "1 2" throws.
        if (p_ != s_.size())
            throw std::runtime_error("text after the value");
        return v;
    }

private:
    void Skip() {
        // The cast matters: std::isspace is undefined for a negative char, which a byte above 0x7F
        // can be.
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_])))
            ++p_;
    }
    // Consumes blanks but not the character it returns, so p_ is a valid index afterwards.
    char Peek() {
        Skip();
        if (p_ >= s_.size())
            throw std::runtime_error("unexpected end");
        return s_[p_];
    }
    void Expect(char c) {
        if (Peek() != c)
            throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(p_));
        ++p_;
    }
    // Matches at p_ itself, without skipping blanks, and moves p_ only on a match, so a caller can
    // try one word after another.
    bool Word(const char* w) {
        std::string word(w);
        if (s_.compare(p_, word.size(), word) != 0)
            return false;
        p_ += word.size();
        return true;
    }
    std::string String() {
        Expect('"');
        std::string out;
        // Reads s_ directly, since Peek would swallow the blanks inside the string.
        while (p_ < s_.size() && s_[p_] != '"') {
            char c = s_[p_++];
            if (c != '\\') {
                if (static_cast<unsigned char>(c) < 0x20)
                    throw std::runtime_error("raw control character in a string");
                out.push_back(c);
                continue;
            }
            // A backslash that ends the text makes at() throw.
            char e = s_.at(p_++);
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'u':
                out.push_back(static_cast<char>(std::stoi(s_.substr(p_, 4), nullptr, 16)));
                p_ += 4;
                break;
            default:
                // The quote, the backslash and the slash stand for themselves.
                out.push_back(e);
            }
        }
        Expect('"');
        return out;
    }
    Json Value() {
        Json v;
        char c = Peek();
        if (c == '{') {
            v.type = Json::Type::Object;
            ++p_;
            // The empty object is settled here because the loop demands a key each time round,
            // which also makes a comma before the brace throw.
            if (Peek() == '}') {
                ++p_;
                return v;
            }
            for (;;) {
                std::string key = String();
                Expect(':');
                // The one member whose null is a value: no saved game to continue.
                if (key == "continueTurn" && Word("null")) {
                    v.members[key] = Json{};
                } else {
                    // A repeated key keeps its last value.
                    v.members[key] = Value();
                }
                if (Peek() == ',') {
                    ++p_;
                    continue;
                }
                Expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.type = Json::Type::Array;
            ++p_;
            if (Peek() == ']') {
                ++p_;
                return v;
            }
            for (;;) {
                v.items.push_back(Value());
                if (Peek() == ',') {
                    ++p_;
                    continue;
                }
                Expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.type = Json::Type::String;
            v.string = String();
            return v;
        }
        if (Word("true") || Word("false")) {
            v.type = Json::Type::Bool;
            // p_ is already past the word, so its last two letters tell which matched: "ue" or
            // "se".
            v.boolean = s_[p_ - 1] == 'e' && s_[p_ - 2] == 'u';
            return v;
        }
        if (Word("null"))
            throw std::runtime_error("a null in a dump: a number was not finite");
        std::size_t used = 0;
        v.type = Json::Type::Number;
        // stod stops at the first character that is not part of the number: for "12,3]" used is 2
        // and p_ lands on the comma. It throws when no number starts here.
        v.number = std::stod(s_.substr(p_), &used);
        p_ += used;
        return v;
    }
    // Not a copy: the text must outlive the Reader.
    const std::string& s_;
    std::size_t p_ = 0;
};

inline Json Parse(const std::string& line) {
    return Reader(line).Document();
}

} // namespace Kelvaro::Tovrin::app
