/*
 * Reads, replaces and removes one text file, or a string in memory when the path is empty; each
 * operation branches on that first. File errors come back as results and, for writes and renames,
 * as warnings if there is a log, rather than as exceptions from the filesystem calls.
 */
#include "platform/data_file.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/log.h"
#include "platform/store.h"

namespace engine {

DataFile::DataFile(std::filesystem::path path, Log* log) : path_(std::move(path)), log_(log) {}

DataFile::ReadResult DataFile::Read(std::string& text) const {
    // Cleared first, so text stays empty on Missing and Failed. An empty file also gives empty
    // text but returns Read.
    text.clear();
    if (path_.empty()) {
        if (!memory_)
            return ReadResult::Missing;
        text = *memory_;
        return ReadResult::Read;
    }
    // Has to come before the existence check, so that the checks below see the file as recovery
    // left it.
    RecoverPreviousVersion(path_, log_);
    std::error_code ec;
    // A false result with ec set means the lookup itself failed, which must not pass for a missing
    // file.
    if (!std::filesystem::exists(path_, ec))
        return ec ? ReadResult::Failed : ReadResult::Missing;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec || size > kMaxBytes)
        return ReadResult::Failed;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return ReadResult::Failed;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is tested again because the file may have grown since file_size was asked.
    if (in.bad() || text.size() > kMaxBytes) {
        text.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

bool DataFile::Write(const std::string& text) {
    if (path_.empty()) {
        memory_ = text;
        return true;
    }
    std::string error;
    if (WriteAtomically(path_, text, error))
        return true;
    if (log_)
        log_->Warning("File " + path_.string() + " could not be written: " + error);
    return false;
}

void DataFile::Remove() {
    memory_.reset();
    if (path_.empty())
        return;
    // Errors are ignored, and a file that does not exist is not an error for remove.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    // A previous version kept until the last write reached the disk goes too: the file is meant to be gone.
    std::filesystem::path prev = path_;
    prev += ".prev";
    std::filesystem::remove(prev, ec);
}

// The call needs the engine:: prefix, since this method's name hides the free function.
void DataFile::RemoveAfterDiskSync() {
    memory_.reset();
    if (!path_.empty())
        engine::RemoveAfterDiskSync(path_);
}

// An empty result also means that the rename failed and the file is still at its old path.
std::filesystem::path DataFile::KeepAside(const std::string& reason) {
    memory_.reset();
    if (path_.empty()) {
        if (log_)
            log_->Warning("File in memory could not be read (" + reason + "); dropped");
        return {};
    }
    // The clock's tick count keeps files set aside at different times under different names.
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    std::filesystem::path aside = path_;
    aside += ".unreadable-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        // It cannot even be moved: leave it where it is, but never read it as a game again this run.
        if (log_)
            log_->Warning("File " + path_.string() + " could not be read (" + reason +
                          ") nor kept aside: " + ec.message());
        return {};
    }
    if (log_)
        log_->Warning("File " + path_.string() + " could not be read (" + reason + "); kept as " +
                      aside.string());
    return aside;
}

} // namespace engine
