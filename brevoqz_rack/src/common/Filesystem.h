#pragma once
// The engine's path and folder library: the subset of the TS filesystem interface the engine uses,
// for POSIX paths, with one twist: every status, size and folder-listing question is first put to
// the compiled-in index of the data folder (BrevoDataIndex.h) and only then to the host's C library.
// Volume prefixes such as "sdc:/" are plain first elements here (such paths are relative).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ghc::filesystem {

class path {
  public:
    enum format { generic_format, native_format, auto_format };
    using value_type = char;
    using string_type = std::string;

    path() = default;
    path(const path&) = default;
    path(path&&) noexcept = default;
    path(const std::string& text, format fmt = auto_format);
    path(const char* text, format fmt = auto_format) : path(std::string(text), fmt) {}
    path(std::string_view text, format fmt = auto_format) : path(std::string(text), fmt) {}
    path& operator=(const path&) = default;
    path& operator=(path&&) noexcept = default;

    path& operator/=(const path& p);
    bool empty() const noexcept { return m_path.empty(); }
    const char* c_str() const noexcept { return m_path.c_str(); }
    const std::string& native() const noexcept { return m_path; }
    std::string string() const { return m_path; }
    std::string u8string() const { return m_path; }
    std::string generic_string() const { return m_path; }
    operator std::string() const { return m_path; }

    path root_name() const;
    bool has_root_directory() const;
    bool is_absolute() const { return has_root_directory(); }
    bool is_relative() const { return !is_absolute(); }
    path filename() const;
    path extension() const;
    path stem() const;
    path parent_path() const;
    path lexically_relative(const path& base) const;
    int compare(const path& p) const noexcept;

    class iterator;
    using const_iterator = iterator;
    iterator begin() const;
    iterator end() const;

  private:
    friend class directory_iterator;
    // The stored generic text, already normalised.
    static path fromNormalised(std::string text);
    size_t rootNameLength() const;
    std::vector<std::string> elements() const;
    std::string m_path;
};

class path::iterator {
  public:
    iterator() = default;
    const path& operator*() const { return current; }
    const path* operator->() const { return &current; }
    iterator& operator++();
    bool operator==(const iterator& o) const { return owner == o.owner && index == o.index; }
    bool operator!=(const iterator& o) const { return !(*this == o); }

  private:
    friend class path;
    const path* owner{nullptr};
    std::shared_ptr<std::vector<std::string>> parts;
    size_t index{0};
    path current;
};

path operator/(const path& lhs, const path& rhs);
inline bool operator==(const path& a, const path& b) noexcept {
    return a.compare(b) == 0;
}
inline bool operator!=(const path& a, const path& b) noexcept {
    return a.compare(b) != 0;
}
inline bool operator<(const path& a, const path& b) noexcept {
    return a.compare(b) < 0;
}

class filesystem_error : public std::system_error {
  public:
    filesystem_error(const std::string& what, std::error_code ec);
    filesystem_error(const std::string& what, const path& p1, std::error_code ec);
    filesystem_error(const std::string& what, const path& p1, const path& p2, std::error_code ec);
    const path& path1() const noexcept { return m_p1; }
    const path& path2() const noexcept { return m_p2; }
    const char* what() const noexcept override { return m_message.c_str(); }

  private:
    std::string m_message;
    path m_p1, m_p2;
};

enum class file_type {
    none,
    not_found,
    regular,
    directory,
    symlink,
    block,
    character,
    fifo,
    socket,
    unknown
};
enum class perms : uint16_t { none = 0, all = 0777, unknown = 0xFFFF };
enum class directory_options : uint16_t {
    none = 0,
    follow_directory_symlink = 1,
    skip_permission_denied = 2
};

class file_status {
  public:
    file_status() = default;
    file_status(file_type t, perms p = perms::unknown) : m_type(t), m_perms(p) {}
    file_type type() const noexcept { return m_type; }
    perms permissions() const noexcept { return m_perms; }

  private:
    file_type m_type{file_type::none};
    perms m_perms{perms::unknown};
};

using file_time_type = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

file_status status(const path& p);
file_status status(const path& p, std::error_code& ec) noexcept;
bool exists(file_status s) noexcept;
bool exists(const path& p);
bool exists(const path& p, std::error_code& ec) noexcept;
bool is_directory(const path& p);
bool is_directory(const path& p, std::error_code& ec) noexcept;
bool is_regular_file(const path& p);
/** Size in bytes (64-bit, also on 32-bit hosts); the largest value with an error set on failure. */
uintmax_t file_size(const path& p, std::error_code& ec) noexcept;
uintmax_t file_size(const path& p);
file_time_type last_write_time(const path& p);
bool create_directory(const path& p, const path& attributes, std::error_code& ec) noexcept;
bool create_directory(const path& p, std::error_code& ec) noexcept;
bool create_directories(const path& p);

class directory_entry {
  public:
    directory_entry() = default;
    explicit directory_entry(const ghc::filesystem::path& p) : m_path(p) {}
    const ghc::filesystem::path& path() const noexcept { return m_path; }
    bool is_directory() const { return ghc::filesystem::is_directory(m_path); }
    bool is_regular_file() const { return ghc::filesystem::is_regular_file(m_path); }
    bool exists() const { return ghc::filesystem::exists(m_path); }

  private:
    friend class directory_iterator;
    ghc::filesystem::path m_path;
};

class directory_iterator {
  public:
    directory_iterator() noexcept;
    explicit directory_iterator(const path& p);
    directory_iterator(const path& p, directory_options options);
    directory_iterator(const directory_iterator&) = default;
    directory_iterator& operator=(const directory_iterator&) = default;
    const directory_entry& operator*() const;
    const directory_entry* operator->() const;
    directory_iterator& operator++();
    bool operator==(const directory_iterator& o) const;
    bool operator!=(const directory_iterator& o) const { return !(*this == o); }

    struct impl;

  private:
    // A listed entry's path: the folder's (already normalised) text and the name as the folder gave
    // it, taken without the UTF-8 check, so a foreign name cannot end a listing.
    static path entryPath(std::string text) { return path::fromNormalised(std::move(text)); }
    std::shared_ptr<impl> m_impl;
};
inline directory_iterator begin(directory_iterator it) noexcept {
    return it;
}
inline directory_iterator end(const directory_iterator&) noexcept {
    return directory_iterator();
}

}  // namespace ghc::filesystem

/** The plug-in's own folder creation: this host offers none, so it always fails with ENOSYS. */
int brevo_mkdir(const char* path, unsigned mode);

/** Natural-order comparison ("Wave 9" < "wave 10"), folding ASCII case; -1, 0 or +1. */
int strnatcasecmp(const char* a, const char* b);
/** The worker: natural order with or without case folding. */
int strnatcmp0(const char* a, const char* b, int foldCase);
