#include "Filesystem.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "BrevoDataIndex.h"

namespace ghc::filesystem {

namespace {

constexpr unsigned kRawEntrySize = 258;  // 2 leading bytes, then a name of up to 255 bytes and a 0
constexpr size_t kRawNameOffset = 2;

bool validUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A leading "//name" is a network root name and keeps its two slashes; every other run of "/"
// collapses into one.
std::string collapseSlashes(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    if (s.size() > 2 && s[0] == '/' && s[1] == '/' && s[2] != '/') {
        out = "//";
        i = 2;
    }
    for (; i < s.size(); ++i) {
        if (s[i] == '/' && !out.empty() && out.back() == '/' && !(out.size() == 2 && out == "//" && i == 2))
            continue;
        out.push_back(s[i]);
    }
    return out;
}

std::string systemText(int code) {
    char buffer[256];
    buffer[0] = 0;
    // The GNU form returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof(buffer));
    if (!text) return "Error in strerror_r!";
    return text;
}

std::error_code systemError(int code) {
    return std::error_code(code, std::system_category());
}

file_type typeFromMode(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFIFO:
            return file_type::fifo;
        case S_IFCHR:
            return file_type::character;
        case S_IFDIR:
            return file_type::directory;
        case S_IFBLK:
            return file_type::block;
        case S_IFREG:
            return file_type::regular;
        case S_IFLNK:
            return file_type::symlink;
        case S_IFSOCK:
            return file_type::socket;
        default:
            return file_type::unknown;
    }
}

// One status query: the index first, then the host's stat (a failing stat always reads as "no
// such file", whatever the host's reason).
file_status statusOnce(const path& p, std::error_code& ec) {
    int isDir = 0;
    uint32_t size = 0;
    if (brevo_mm_asset_stat(p.c_str(), &isDir, &size))
        return isDir ? file_status(file_type::directory, static_cast<perms>(0555))
                     : file_status(file_type::regular, static_cast<perms>(0444));
    struct stat st;
    if (::stat(p.c_str(), &st) == 0)
        return file_status(typeFromMode(st.st_mode), static_cast<perms>(st.st_mode & 07777));
    errno = ENOENT;
    ec = systemError(errno);
    return file_status(file_type::not_found, perms::unknown);
}

file_status status_ex(const path& p, std::error_code& ec) {
    ec.clear();
    file_status s = statusOnce(p, ec);
    if (s.type() == file_type::symlink) s = statusOnce(p, ec);
    return s;
}

}  // namespace

path::path(const std::string& text, format) {
    if (!validUtf8(text))
        throw filesystem_error("Illegal byte sequence for unicode character.", path::fromNormalised(text),
                               std::error_code(EILSEQ, std::generic_category()));
    m_path = collapseSlashes(text);
}

path path::fromNormalised(std::string text) {
    path p;
    p.m_path = std::move(text);
    return p;
}

size_t path::rootNameLength() const {
    if (m_path.size() > 2 && m_path[0] == '/' && m_path[1] == '/' && m_path[2] != '/') {
        auto pos = m_path.find('/', 2);
        return pos == std::string::npos ? m_path.size() : pos;
    }
    return 0;
}

path path::root_name() const {
    return fromNormalised(m_path.substr(0, rootNameLength()));
}

bool path::has_root_directory() const {
    size_t r = rootNameLength();
    return r < m_path.size() && m_path[r] == '/';
}

path& path::operator/=(const path& p) {
    if (p.empty()) {
        if (!m_path.empty() && m_path.back() != '/' && m_path.back() != ':') m_path.push_back('/');
        return *this;
    }
    if (p.is_absolute()) {
        m_path = p.m_path;
        return *this;
    }
    if (!m_path.empty() && m_path.back() != '/') m_path.push_back('/');
    m_path += p.m_path;
    return *this;
}

path operator/(const path& lhs, const path& rhs) {
    path r = lhs;
    r /= rhs;
    return r;
}

path path::filename() const {
    if (m_path.empty() || m_path.back() == '/') return path();
    size_t r = rootNameLength();
    auto pos = m_path.rfind('/');
    if (pos == std::string::npos || pos < r) return fromNormalised(r ? std::string() : m_path);
    return fromNormalised(m_path.substr(pos + 1));
}

path path::extension() const {
    const path leaf = filename();
    const std::string& name = leaf.m_path;
    if (name == "." || name == "..") return path();
    auto pos = name.rfind('.');
    if (pos == std::string::npos || pos == 0) return path();
    return fromNormalised(name.substr(pos));
}

path path::stem() const {
    std::string name = filename().m_path;
    std::string ext = extension().m_path;
    return fromNormalised(name.substr(0, name.size() - ext.size()));
}

path path::parent_path() const {
    size_t r = rootNameLength();
    auto pos = m_path.rfind('/');
    if (pos == std::string::npos || pos < r) return path();
    if (pos == r) return fromNormalised(m_path.substr(0, r + 1));  // the root itself
    return fromNormalised(m_path.substr(0, pos));
}

// Root name, root directory "/", then each name; a trailing "/" gives a final empty element.
std::vector<std::string> path::elements() const {
    std::vector<std::string> out;
    size_t r = rootNameLength();
    size_t i = 0;
    if (r) {
        out.push_back(m_path.substr(0, r));
        i = r;
    }
    if (i < m_path.size() && m_path[i] == '/') {
        out.push_back("/");
        ++i;
    }
    while (i < m_path.size()) {
        auto pos = m_path.find('/', i);
        if (pos == std::string::npos) {
            out.push_back(m_path.substr(i));
            break;
        }
        out.push_back(m_path.substr(i, pos - i));
        i = pos + 1;
        if (i == m_path.size()) out.push_back("");
    }
    return out;
}

path::iterator path::begin() const {
    iterator it;
    it.owner = this;
    it.parts = std::make_shared<std::vector<std::string>>(elements());
    it.index = 0;
    if (!it.parts->empty()) it.current = fromNormalised((*it.parts)[0]);
    return it;
}

path::iterator path::end() const {
    iterator it = begin();
    it.index = it.parts->size();
    it.current = path();
    return it;
}

path::iterator& path::iterator::operator++() {
    ++index;
    current = index < parts->size() ? path::fromNormalised((*parts)[index]) : path();
    return *this;
}

path path::lexically_relative(const path& base) const {
    if (root_name().m_path != base.root_name().m_path || is_absolute() != base.is_absolute()) return path();
    auto a = elements();
    auto b = base.elements();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return fromNormalised(".");
    int up = 0;
    for (size_t k = i; k < b.size(); ++k) {
        if (b[k] == "..")
            --up;
        else if (b[k] != "." && !b[k].empty())
            ++up;
    }
    if (up < 0) return path();
    std::string out;
    for (int k = 0; k < up; ++k) out += out.empty() ? ".." : "/..";
    for (size_t k = i; k < a.size(); ++k) {
        if (!out.empty()) out += "/";
        out += a[k];
    }
    if (out.empty()) out.push_back('.');
    return fromNormalised(out);
}

int path::compare(const path& p) const noexcept {
    size_t ra = rootNameLength(), rb = p.rootNameLength();
    int c = std::memcmp(m_path.data(), p.m_path.data(), std::min(ra, rb));
    if (c != 0) return c < 0 ? -1 : 1;
    if (ra != rb) return ra < rb ? -1 : 1;
    bool da = has_root_directory(), db = p.has_root_directory();
    if (da != db) return da ? 1 : -1;
    size_t i = ra, j = rb;
    while (true) {
        if (i >= m_path.size()) return j >= p.m_path.size() ? 0 : -1;
        if (j >= p.m_path.size()) return 1;
        unsigned char x = static_cast<unsigned char>(m_path[i]);
        unsigned char y = static_cast<unsigned char>(p.m_path[j]);
        if (x != y) {
            if (x == '/') return -1;
            if (y == '/') return 1;
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
}

filesystem_error::filesystem_error(const std::string& what, std::error_code ec)
    : std::system_error(ec, what), m_message(what) {}

filesystem_error::filesystem_error(const std::string& what, const path& p1, std::error_code ec)
    : std::system_error(ec, what), m_message(what), m_p1(p1) {
    if (!m_p1.empty()) m_message += ": '" + m_p1.string() + "'";
}

filesystem_error::filesystem_error(const std::string& what, const path& p1, const path& p2,
                                   std::error_code ec)
    : std::system_error(ec, what), m_message(what), m_p1(p1), m_p2(p2) {
    if (!m_p1.empty()) m_message += ": '" + m_p1.string() + "'";
    if (!m_p2.empty()) m_message += ", '" + m_p2.string() + "'";
}

file_status status(const path& p) {
    std::error_code ec;
    return status(p, ec);  // a missing path is not-found, never an exception
}

file_status status(const path& p, std::error_code& ec) noexcept {
    return status_ex(p, ec);
}

bool exists(file_status s) noexcept {
    return s.type() != file_type::none && s.type() != file_type::not_found;
}

bool exists(const path& p) {
    std::error_code ec;
    return exists(p, ec);
}

bool exists(const path& p, std::error_code& ec) noexcept {
    file_status s = status_ex(p, ec);
    if (s.type() != file_type::none) ec.clear();
    return exists(s);
}

bool is_directory(const path& p) {
    std::error_code ec;
    return is_directory(p, ec);
}

bool is_directory(const path& p, std::error_code& ec) noexcept {
    return status_ex(p, ec).type() == file_type::directory;
}

bool is_regular_file(const path& p) {
    std::error_code ec;
    return status_ex(p, ec).type() == file_type::regular;
}

uintmax_t file_size(const path& p, std::error_code& ec) noexcept {
    ec.clear();
    int isDir = 0;
    uint32_t size = 0;
    if (brevo_mm_asset_stat(p.c_str(), &isDir, &size)) return isDir ? 0 : size;
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) return static_cast<uintmax_t>(st.st_size);
    errno = ENOENT;
    ec = systemError(errno);
    return static_cast<uintmax_t>(-1);
}

uintmax_t file_size(const path& p) {
    std::error_code ec;
    auto size = file_size(p, ec);
    if (ec) throw filesystem_error(systemText(ec.value()), p, ec);
    return size;
}

file_time_type last_write_time(const path& p) {
    std::error_code ec;
    file_status s = status_ex(p, ec);
    if (ec) throw filesystem_error(systemText(ec.value()), p, ec);
    int isDir = 0;
    uint32_t size = 0;
    if (exists(s) && !brevo_mm_asset_stat(p.c_str(), &isDir, &size)) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0)
            return file_time_type(std::chrono::nanoseconds(static_cast<int64_t>(st.st_mtime) * 1000000000LL));
    }
    return file_time_type(std::chrono::nanoseconds(0));
}

bool create_directory(const path& p, const path& attributes, std::error_code& ec) noexcept {
    ec.clear();
    std::error_code probe;
    if (status_ex(p, probe).type() == file_type::directory) return false;
    unsigned mode = 0777;
    if (!attributes.empty()) {
        int isDir = 0;
        uint32_t size = 0;
        struct stat st;
        if (brevo_mm_asset_stat(attributes.c_str(), &isDir, &size)) {
            mode = isDir ? 0x416D : 0x8124;
        } else if (::stat(attributes.c_str(), &st) == 0) {
            mode = st.st_mode;
        } else {
            errno = ENOENT;
            ec = systemError(errno);
            return false;
        }
    }
    if (brevo_mkdir(p.c_str(), mode) == 0) return true;
    ec = systemError(errno);
    return false;
}

bool create_directory(const path& p, std::error_code& ec) noexcept {
    return create_directory(p, path(), ec);
}

bool create_directories(const path& p) {
    std::error_code ec;
    bool created = false;
    path current;
    bool first = true;
    for (auto it = p.begin(); it != p.end(); ++it) {
        const path& element = *it;
        if (element.empty()) continue;
        if (first) {
            current = element;
            first = false;
            if (element.string() == "/" || element.root_name().string() == element.string()) continue;
        } else {
            current /= element;
        }
        std::error_code sec;
        file_status s = status_ex(current, sec);
        if (sec && s.type() != file_type::not_found) {
            ec = sec;
            break;
        }
        if (s.type() == file_type::directory) continue;
        if (exists(s)) {
            ec = systemError(EEXIST);
            break;
        }
        std::error_code cec;
        if (create_directory(current, cec)) {
            created = true;
            continue;
        }
        std::error_code again;
        if (status_ex(current, again).type() == file_type::directory) continue;
        ec = cec;
        break;
    }
    if (ec) throw filesystem_error(systemText(ec.value()), p, ec);
    return created;
}

struct directory_iterator::impl {
    path folder;
    directory_options options{directory_options::none};
    void* handle{nullptr};
    bool fromIndex{false};
    directory_entry entry;
    std::error_code ec;

    ~impl() { close(); }

    void close() {
        if (!handle) return;
        if (!brevo_mm_asset_closedir(handle)) ::closedir(static_cast<DIR*>(handle));
        handle = nullptr;
    }

    bool skipDenied(const std::error_code& code) const {
        return (code.value() == EACCES || code.value() == EPERM) &&
               (static_cast<uint16_t>(options) &
                static_cast<uint16_t>(directory_options::skip_permission_denied));
    }

    void open() {
        if (folder.empty()) return;
        handle = brevo_mm_asset_opendir(folder.c_str(), kRawEntrySize);
        if (handle) {
            fromIndex = true;
            increment();
            return;
        }
        DIR* d = ::opendir(folder.c_str());
        if (d) {
            handle = d;
            increment();
            return;
        }
        std::error_code code = systemError(errno);
        folder = path();
        if (!skipDenied(code)) ec = code;
    }

    // Takes the next entry other than "." and ".."; at the end closes the handle and leaves an
    // empty entry path (which compares equal to the end iterator).
    void increment() {
        while (handle) {
            errno = 0;
            std::string name;
            bool have = false;
            if (fromIndex) {
                const char* indexName = nullptr;
                int isDir = 0;
                void* buffer = nullptr;
                brevo_mm_asset_readdir(handle, &indexName, &isDir, &buffer);
                if (indexName) {
                    // The index hands a scratch buffer; a raw entry record keeps the name from byte 2.
                    auto* raw = static_cast<char*>(buffer);
                    std::memset(raw, 0, kRawEntrySize);
                    std::strncpy(raw + kRawNameOffset, indexName, kRawEntrySize - kRawNameOffset - 1);
                    name = raw + kRawNameOffset;
                    have = true;
                }
            } else {
                struct dirent* de = ::readdir(static_cast<DIR*>(handle));
                if (de) {
                    name = de->d_name;
                    have = true;
                }
            }
            if (!have) {
                int err = errno;
                close();
                folder = path();
                entry.m_path = path();
                if (err) ec = systemError(err);
                return;
            }
            if (name == "." || name == "..") continue;
            std::string text = folder.string();
            if (text.empty()) {
                entry.m_path = path(name);
            } else {
                // Names from the host are not checked: a folder holding a name that is not UTF-8 (say,
                // from a stick written elsewhere) must still list its other entries.
                if (text.back() != '/') text.push_back('/');
                text += name;
                entry.m_path = directory_iterator::entryPath(std::move(text));
            }
            return;
        }
    }
};

directory_iterator::directory_iterator() noexcept : m_impl(std::make_shared<impl>()) {}

directory_iterator::directory_iterator(const path& p) : directory_iterator(p, directory_options::none) {}

directory_iterator::directory_iterator(const path& p, directory_options options)
    : m_impl(std::make_shared<impl>()) {
    m_impl->folder = p;
    m_impl->options = options;
    m_impl->open();
    if (m_impl->ec) throw filesystem_error(systemText(m_impl->ec.value()), p, m_impl->ec);
}

const directory_entry& directory_iterator::operator*() const {
    return m_impl->entry;
}
const directory_entry* directory_iterator::operator->() const {
    return &m_impl->entry;
}

directory_iterator& directory_iterator::operator++() {
    m_impl->ec.clear();
    m_impl->increment();
    if (m_impl->ec) throw filesystem_error(systemText(m_impl->ec.value()), m_impl->entry.path(), m_impl->ec);
    return *this;
}

bool directory_iterator::operator==(const directory_iterator& o) const {
    return m_impl->entry.path().string() == o.m_impl->entry.path().string();
}

}  // namespace ghc::filesystem

int brevo_mkdir(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}

namespace {

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
unsigned char fold(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

int compareRight(const unsigned char* a, const unsigned char* b) {
    int bias = 0;
    for (;; ++a, ++b) {
        bool da = isDigit(*a), db = isDigit(*b);
        if (!da && !db) return bias;
        if (!da) return -1;
        if (!db) return +1;
        if (*a < *b) {
            if (!bias) bias = -1;
        } else if (*a > *b) {
            if (!bias) bias = +1;
        }
    }
}

int compareLeft(const unsigned char* a, const unsigned char* b) {
    for (;; ++a, ++b) {
        bool da = isDigit(*a), db = isDigit(*b);
        if (!da && !db) return 0;
        if (!da) return -1;
        if (!db) return +1;
        if (*a < *b) return -1;
        if (*a > *b) return +1;
    }
}

}  // namespace

int strnatcmp0(const char* left, const char* right, int foldCase) {
    auto* a = reinterpret_cast<const unsigned char*>(left);
    auto* b = reinterpret_cast<const unsigned char*>(right);
    size_t ai = 0, bi = 0;
    while (true) {
        unsigned char ca = a[ai], cb = b[bi];
        while (isSpace(ca)) ca = a[++ai];
        while (isSpace(cb)) cb = b[++bi];
        if (isDigit(ca) && isDigit(cb)) {
            int result =
                (ca == '0' || cb == '0') ? compareLeft(a + ai, b + bi) : compareRight(a + ai, b + bi);
            if (result != 0) return result;
        }
        if (!ca && !cb) return 0;
        if (foldCase) {
            ca = fold(ca);
            cb = fold(cb);
        }
        if (ca < cb) return -1;
        if (ca > cb) return +1;
        ++ai;
        ++bi;
    }
}

int strnatcasecmp(const char* a, const char* b) {
    return strnatcmp0(a, b, 1);
}
