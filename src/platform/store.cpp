#include "platform/store.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/number_text.h"

namespace engine {

namespace {

constexpr std::string_view kHeader = "# tovrin store 1";

// The fields of a line, split at runs of blanks.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// A field of a dropped line as the warning quotes it: short, whatever the line's length.
std::string Quoted(std::string_view field) {
    constexpr std::size_t kShown = 24;
    return "'" + std::string(field.substr(0, kShown)) + (field.size() > kShown ? "...'" : "'");
}

bool PrintableAscii(std::string_view line) {
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u > 0x7e)
            return false;
    }
    return true;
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
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = std::strerror(synced ? errno : syncError);
        ::unlink(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry. Some file systems cannot sync a folder;
    // the file is whole either way, so this step is best effort.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

KeyValueFile::KeyValueFile(std::filesystem::path path, Log* log, bool integersOnly)
    : path_(std::move(path)), log_(log), integersOnly_(integersOnly) {}

bool KeyValueFile::ValidKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes)
        return false;
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u > 0x7e || c == '=')
            return false;
    }
    return true;
}

KeyValueFile::Parsed KeyValueFile::Parse(std::string_view text, bool integersOnly) {
    Parsed parsed;
    if (text.empty()) {
        parsed.unreadable = "empty file";
        return parsed;
    }
    if (text.size() > kMaxFileBytes) {
        parsed.unreadable = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return parsed;
    }
    std::map<std::string, int> lineOf; // where each kept key was read
    std::size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1); // a file saved by an editor with CR LF line ends
        if (number == 1) {
            if (line != kHeader) {
                parsed.unreadable = "unknown header";
                return parsed;
            }
            continue;
        }
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!PrintableAscii(line)) {
            parsed.dropped.push_back(where + "bytes that are not printable text");
            continue;
        }
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() != 3) {
            parsed.dropped.push_back(where + "not 'type key value'");
            continue;
        }
        const std::string key(f[1]);
        if (!ValidKey(key)) {
            parsed.dropped.push_back(where + "a key with '=' or longer than " + std::to_string(kMaxKeyBytes) +
                                     " bytes");
            continue;
        }
        Value value;
        if (int v = 0; f[0] == "int" && ParseWhole(f[2], v)) {
            value = v;
        } else if (f[0] == "bool" && (f[2] == "true" || f[2] == "false")) {
            if (integersOnly) {
                parsed.dropped.push_back(where + "a boolean in a store of integers");
                continue;
            }
            value = f[2] == "true";
        } else if (f[0] == "int" || f[0] == "bool") {
            parsed.dropped.push_back(where + Quoted(f[2]) + " is not a " + std::string(f[0]));
            continue;
        } else {
            parsed.dropped.push_back(where + "unknown type " + Quoted(f[0]));
            continue;
        }
        if (auto seen = lineOf.find(key); seen != lineOf.end())
            parsed.dropped.push_back("line " + std::to_string(seen->second) + ": " + key +
                                     " is given again on line " + std::to_string(number));
        lineOf[key] = number;
        parsed.values[key] = value;
    }
    return parsed;
}

std::string KeyValueFile::Serialize(const std::map<std::string, Value>& values) {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, value] : values) {
        if (const bool* b = std::get_if<bool>(&value))
            text += "bool " + key + (*b ? " true\n" : " false\n");
        else
            text += "int " + key + " " + std::to_string(std::get<int>(value)) + "\n";
    }
    return text;
}

void KeyValueFile::Take(Parsed parsed) {
    if (log_) {
        int named = 0;
        for (const std::string& why : parsed.dropped)
            if (named++ < kMaxLineWarnings)
                log_->Warning("Store " + path_.string() + ": dropped " + why);
        if (named > kMaxLineWarnings)
            log_->Warning("Store " + path_.string() + ": dropped " +
                          std::to_string(named - kMaxLineWarnings) +
                          " more lines that are not what the game writes");
    }
    values_ = std::move(parsed.values);
}

void KeyValueFile::LoadText(std::string_view text) {
    Parsed parsed = Parse(text, integersOnly_);
    if (!parsed.unreadable.empty()) {
        if (log_)
            log_->Warning("Store " + path_.string() + " could not be read (" + parsed.unreadable +
                          "); starting from the defaults");
        values_.clear();
        return;
    }
    Take(std::move(parsed));
}

void KeyValueFile::Load() {
    values_.clear();
    if (path_.empty())
        return;
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (ec || !std::filesystem::exists(status))
        return; // no file yet: an empty store
    std::string text;
    std::string problem;
    if (!std::filesystem::is_regular_file(status)) {
        // A folder (or anything but a file) at the store's place is not ours to move.
        if (log_)
            log_->Warning("Store " + path_.string() + " is not a file; starting from the defaults");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        problem = "cannot be opened";
    } else {
        // One byte more than the limit is enough to know a file is too large.
        text.resize(kMaxFileBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    Parsed parsed;
    if (problem.empty()) {
        parsed = Parse(text, integersOnly_);
        problem = parsed.unreadable;
    }
    if (!problem.empty()) {
        // Keep the unreadable file for the player (or a bug report) and start afresh.
        auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        std::filesystem::path aside = path_;
        aside += ".unreadable-" + std::to_string(stamp);
        std::filesystem::rename(path_, aside, ec);
        if (log_)
            log_->Warning("Store " + path_.string() + " could not be read (" + problem + "); " +
                          (ec ? std::string("left where it is") : "kept as " + aside.string()) +
                          ", starting from the defaults");
        return;
    }
    Take(std::move(parsed));
}

bool KeyValueFile::Write() {
    if (path_.empty())
        return true;
    std::string error;
    if (WriteAtomically(path_, Serialize(values_), error)) {
        if (writeFailed_ && log_)
            log_->Info("Store " + path_.string() + " is written again");
        writeFailed_ = false;
        return true;
    }
    // Said once: a folder that cannot be written stays so for a while, and the game plays on meanwhile.
    if (log_ && !writeFailed_)
        log_->Warning("Store " + path_.string() + " could not be written (" + error +
                      "); the game goes on, and its progress is kept only until it is closed");
    writeFailed_ = true;
    return false;
}

bool KeyValueFile::Set(const std::string& key, Value v) {
    if (!ValidKey(key)) {
        if (log_)
            log_->Warning("Store key of " + std::to_string(key.size()) + " bytes refused: keys are 1 to " +
                          std::to_string(kMaxKeyBytes) + " printable ASCII bytes, no blanks and no '='");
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
        MarkChanged();
}

void SaveStore::Save(const std::string& key, int value) {
    if (file_.Set(key, value))
        MarkChanged();
}

void SaveStore::Erase(const std::string& key) {
    if (file_.Erase(key))
        MarkChanged();
}

void SaveStore::MarkChanged() {
    pending_ = true;
    failed_ = false;
}

bool SaveStore::Commit() {
    if (!pending_)
        return true;
    // A folder that refused the last write is not asked again at every frame: the next change tries again.
    if (failed_)
        return false;
    if (!file_.Write()) {
        failed_ = true;
        return false;
    }
    pending_ = false;
    return true;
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
