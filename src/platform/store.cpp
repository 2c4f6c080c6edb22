#include "platform/store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/capabilities.h"
#include "platform/compressed_text.h"
#include "platform/data_file.h"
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

namespace {

// How long the sync thread gathers writes before it syncs them: a power loss loses at most the saves of this
// long before it (and of the sync itself).
constexpr auto kGatherWrites = std::chrono::milliseconds(100);

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path p = path;
    p += suffix;
    return p;
}

void SyncFolder(const std::filesystem::path& path) {
    // Some file systems cannot sync a folder; the file is whole either way, so this step is best effort.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void SyncFile(const std::filesystem::path& path) {
    if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Syncs one written file and its folder.
void SyncWritten(const std::filesystem::path& path) {
    SyncFile(path);
    SyncFolder(path);
}

// Syncs the files of a batch of writes, each once, then each of their folders once. On a journalling file
// system a sync commits the journal, and a rename on the game's thread that comes while a commit is going
// waits for it. The first file's sync commits the renames of the whole batch, so the later files and the
// folders mostly find nothing left to commit: a folder synced after each of its files would commit again
// for every file.
void SyncBatch(const std::deque<std::filesystem::path>& batch) {
    std::vector<std::string> files, folders;
    for (const auto& path : batch)
        if (std::find(files.begin(), files.end(), path.string()) == files.end())
            files.push_back(path.string());
    for (const std::string& file : files) {
        SyncFile(file);
        const std::filesystem::path path(file);
        const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders)
        SyncFolder(std::filesystem::path(folder) / "file");
}

// The disk syncs of the process, on one thread of their own in the order the files were written. The disk
// is one for the whole process, so this is too (the worlds of tests share it).
class DiskSyncer {
public:
    // Made once and never destroyed: a store closed by another static object's destructor at exit still
    // finds it (each store waits for its syncs when it is closed, so nothing is left to sync by then).
    static DiskSyncer& Get() {
        static DiskSyncer* syncer = new DiskSyncer();
        return *syncer;
    }

    // Syncs `path` later; where there are no threads, now.
    void Sync(const std::filesystem::path& path) {
        if (!ThreadsAvailable()) {
            Finish(path);
            return;
        }
        std::unique_lock lock(mutex_);
        ++written_[path.string()];
        ++queued_;
        queue_.push_back(path);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // No thread to sync on: sync here (no worker runs, so nothing else waits in the queue).
                queue_.clear();
                written_.clear();
                synced_ = queued_;
                lock.unlock();
                Finish(path);
                return;
            }
        }
        wake_.notify_all();
    }

    // Removes `path` once every sync asked for so far is done (see RemoveAfterDiskSync).
    void RemoveAfterSyncs(const std::filesystem::path& path) {
        {
            std::lock_guard lock(mutex_);
            if (synced_ < queued_) {
                removals_.emplace_back(queued_, path);
                return;
            }
        }
        RemoveWithPrevious(path);
    }

    // A new write of `path` takes its waiting removal back.
    void KeepFile(const std::filesystem::path& path) {
        std::lock_guard lock(mutex_);
        std::erase_if(removals_, [&](const auto& r) { return r.second == path; });
    }

    void WaitIdle() {
        {
            std::unique_lock lock(mutex_);
            ++hurry_;
            wake_.notify_all();
            idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
            --hurry_;
        }
        DropSettled();
    }

    // Drops the previous versions of the files whose newest write has been synced. Called on the thread that
    // writes (never the syncing one), so that nothing else ever removes a file of the data folder while the
    // game or a test looks at it; removing needs no sync.
    void DropSettled() {
        std::vector<std::filesystem::path> settled, removed;
        {
            std::lock_guard lock(mutex_);
            if (settled_.empty() && removals_.empty())
                return;
            settled.swap(settled_);
            std::erase_if(settled,
                          [this](const std::filesystem::path& p) { return written_.count(p.string()); });
            // Removals in the order they were asked for, each once the syncs before it are done.
            while (!removals_.empty() && removals_.front().first <= synced_) {
                removed.push_back(removals_.front().second);
                removals_.pop_front();
            }
        }
        std::error_code ec;
        for (const auto& p : settled)
            std::filesystem::remove(WithSuffix(p, ".prev"), ec);
        for (const auto& p : removed)
            RemoveWithPrevious(p);
    }

private:
    DiskSyncer() = default;

    // The file and a previous version kept beside it: the file is meant to be gone.
    static void RemoveWithPrevious(const std::filesystem::path& path) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(WithSuffix(path, ".prev"), ec);
    }

    // Syncs the file at once and drops its previous version (no threads, or none could be started).
    void Finish(const std::filesystem::path& path) {
        SyncWritten(path);
        std::error_code ec;
        std::filesystem::remove(WithSuffix(path, ".prev"), ec);
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            // Writes that come close together are synced together, each file once: the disk's journal is
            // committed less often, so the renames of later frames seldom wait for it. Someone waiting for
            // the syncs (a closing store) cuts the gathering short.
            wake_.wait_for(lock, kGatherWrites, [this] { return hurry_ > 0; });
            std::deque<std::filesystem::path> batch;
            batch.swap(queue_);
            busy_ = true;
            lock.unlock();
            SyncBatch(batch);
            lock.lock();
            for (const auto& path : batch)
                Settle(path);
            synced_ += batch.size();
            busy_ = false;
            if (queue_.empty())
                idle_.notify_all();
        }
    }

    // One write of the file is synced; once no later write of it is waiting, its previous version may go.
    void Settle(const std::filesystem::path& path) {
        auto it = written_.find(path.string());
        if (it != written_.end() && --it->second == 0) {
            written_.erase(it);
            settled_.push_back(path);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::filesystem::path> queue_;
    std::map<std::string, int> written_;         // writes of each file not yet synced
    std::vector<std::filesystem::path> settled_; // files whose every write is synced
    std::thread worker_;                         // runs for the whole process
    int hurry_ = 0;                              // callers waiting for the syncs
    bool busy_ = false;
    std::uint64_t queued_ = 0, synced_ = 0;      // syncs asked for and done, counted from the start
    // Files to remove once the syncs counted so far reach the number (RemoveAfterDiskSync), in that order.
    std::deque<std::pair<std::uint64_t, std::filesystem::path>> removals_;
};

// Swaps the names of two files in one step, where the system can (Linux, on most local file systems). A
// rename that replaces a file makes ext4 start writing the new file's blocks inside the rename (its guard for
// programs that never sync): about 0.25 ms a save on a busy disk, against 0.05 ms for the swap, whose new
// text reaches the disk with the sync that follows. Until then the kept previous version stands in for it.
bool ExchangeNames(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

// True when a file cannot be a version the game wrote: empty, or a text holding a NUL byte. A file in gzip's
// form (a replay) holds NUL bytes of its own: it is judged by gzip's own check instead, and is lost when it
// does not inflate whole. A file that is not there at all was removed on purpose (a discarded game), and is
// not brought back.
bool LostOnTheWay(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char buf[4096];
    in.read(buf, sizeof buf);
    std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n == 0)
        return true;
    if (n >= 2 && static_cast<unsigned char>(buf[0]) == kGzipMagic[0] &&
        static_cast<unsigned char>(buf[1]) == kGzipMagic[1]) {
        // All of it is held while its check is read: a file larger than any data file is left as it is,
        // and its reader refuses it.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec || size > DataFile::kMaxBytes)
            return false;
        std::string bytes(buf, n);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !GzipStreamWhole(bytes);
    }
    for (;;) {
        if (std::memchr(buf, 0, n))
            return true;
        if (!in)
            return false;
        in.read(buf, sizeof buf);
        n = static_cast<std::size_t>(in.gcount());
    }
}

} // namespace

// Writes `text` to `path` through a temporary file that is renamed over it; the disk sync comes later.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    DiskSyncer::Get().DropSettled();
    DiskSyncer::Get().KeepFile(path);
    const std::filesystem::path tmp = WithSuffix(path, ".tmp");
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
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // The version on the disk stays reachable until the new one is synced: a second name for it, made only
    // when none is kept yet (a kept one is older, and surely on the disk).
    const std::filesystem::path prev = WithSuffix(path, ".prev");
    const bool replacing =
        std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular;
    if (!std::filesystem::exists(prev, ec) && replacing)
        ::link(path.c_str(), prev.c_str());
    if (replacing && ExchangeNames(tmp, path)) {
        // The old version now has the temporary name (and the kept one, when it was just made): it goes.
        ::unlink(tmp.c_str());
    } else if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    DiskSyncer::Get().Sync(path);
    return true;
}

void WaitForDiskSync() {
    DiskSyncer::Get().WaitIdle();
}

void RemoveAfterDiskSync(const std::filesystem::path& path) {
    DiskSyncer::Get().RemoveAfterSyncs(path);
}

void TidyAfterDiskSyncs() {
    DiskSyncer::Get().DropSettled();
}

bool RecoverPreviousVersion(const std::filesystem::path& path, Log* log) {
    const std::filesystem::path prev = WithSuffix(path, ".prev");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(prev, ec))
        return false;
    if (!LostOnTheWay(path)) {
        std::filesystem::remove(prev, ec);
        return false;
    }
    std::filesystem::rename(prev, path, ec);
    if (ec)
        return false;
    if (log)
        log->Warning("File " + path.string() +
                     " did not reach the disk whole; its previous version was put back");
    return true;
}

KeyValueFile::KeyValueFile(std::filesystem::path path, Log* log, bool integersOnly)
    : path_(std::move(path)), log_(log), integersOnly_(integersOnly) {
    Changed(); // a store of its own stamp from the start
}

KeyValueFile::~KeyValueFile() {
    if (!path_.empty())
        WaitForDiskSync();
}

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

// Every change of every store takes the next number, from one count for all of them.
void KeyValueFile::Changed() {
    static std::atomic<std::uint64_t> changes{0};
    stamp_ = ++changes;
}

bool KeyValueFile::Erase(const std::string& key) {
    if (values_.erase(key) == 0)
        return false;
    Changed();
    return true;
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
    Changed();
}

void KeyValueFile::LoadText(std::string_view text) {
    Parsed parsed = Parse(text, integersOnly_);
    if (!parsed.unreadable.empty()) {
        if (log_)
            log_->Warning("Store " + path_.string() + " could not be read (" + parsed.unreadable +
                          "); starting from the defaults");
        values_.clear();
        Changed();
        return;
    }
    Take(std::move(parsed));
}

void KeyValueFile::Load() {
    values_.clear();
    Changed();
    if (path_.empty())
        return;
    RecoverPreviousVersion(path_, log_);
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
    Changed();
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
