#include "platform/store.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "platform/log.h"

namespace engine {

namespace {

constexpr const char* kHeader = "# tovrin store 1";

bool ValidKey(const std::string& key) {
    if (key.empty())
        return false;
    for (char c : key)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=')
            return false;
    return true;
}

bool ParseInt(const std::string& s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

} // namespace

// Writes `text` to `path` through a temporary file that is flushed and renamed over it.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

KeyValueFile::KeyValueFile(std::filesystem::path path, Log* log) : path_(std::move(path)), log_(log) {}

void KeyValueFile::Load() {
    values_.clear();
    if (path_.empty())
        return;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return; // no file yet: an empty store
    std::map<std::string, Value> parsed;
    std::string line;
    int number = 0;
    std::string problem;
    bool first = true;
    while (problem.empty() && std::getline(in, line)) {
        ++number;
        if (first) {
            first = false;
            if (line != kHeader) {
                problem = "unknown header";
                break;
            }
            continue;
        }
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string type, key, value, extra;
        if (!(fields >> type >> key >> value) || (fields >> extra) || !ValidKey(key)) {
            problem = "bad line " + std::to_string(number);
        } else if (type == "bool" && (value == "true" || value == "false")) {
            parsed[key] = value == "true";
        } else if (int v = 0; type == "int" && ParseInt(value, v)) {
            parsed[key] = v;
        } else {
            problem = "bad value on line " + std::to_string(number);
        }
    }
    if (first && problem.empty())
        problem = "empty file";
    if (!problem.empty()) {
        // Keep the unreadable file for the player (or a bug report) and start afresh.
        auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        std::filesystem::path aside = path_;
        aside += ".unreadable-" + std::to_string(stamp);
        std::error_code ec;
        std::filesystem::rename(path_, aside, ec);
        if (log_)
            log_->Warning("Store " + path_.string() + " could not be read (" + problem + "); kept as " +
                          aside.string() + ", starting from the defaults");
        return;
    }
    values_ = std::move(parsed);
}

bool KeyValueFile::Write() {
    if (path_.empty())
        return true;
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, value] : values_) {
        if (const bool* b = std::get_if<bool>(&value))
            text += "bool " + key + (*b ? " true\n" : " false\n");
        else
            text += "int " + key + " " + std::to_string(std::get<int>(value)) + "\n";
    }
    std::string error;
    if (WriteAtomically(path_, text, error))
        return true;
    if (log_)
        log_->Warning("Store " + path_.string() + " could not be written: " + error);
    return false;
}

bool KeyValueFile::Set(const std::string& key, Value v) {
    if (!ValidKey(key)) {
        if (log_)
            log_->Warning("Store key '" + key + "' refused: keys have no blanks and no '='");
        return false;
    }
    values_[key] = v;
    return true;
}

const KeyValueFile::Value* KeyValueFile::Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void SaveStore::Save(const std::string& key, bool value) {
    if (file_.Set(key, value))
        file_.Write();
}

void SaveStore::Save(const std::string& key, int value) {
    if (file_.Set(key, value))
        file_.Write();
}

bool SaveStore::LoadBool(const std::string& key, bool fallback) const {
    const auto* v = file_.Find(key);
    const bool* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : fallback;
}

int SaveStore::LoadInt(const std::string& key, int fallback) const {
    const auto* v = file_.Find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : fallback;
}

int PlayerPrefs::GetInt(const std::string& key, int fallback) const {
    const auto* v = file_.Find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : fallback;
}

} // namespace engine
