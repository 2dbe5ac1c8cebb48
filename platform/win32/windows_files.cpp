#include "windows_files.h"

#include "windows_api.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "text.h"

// The W functions take the path as the system names it, so a folder outside
// the 8-bit code page (a Japanese user name on a Western system) still
// works; the file keeps its own encoding.
namespace nupika::win32 {

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Utf16(path);
  // A folder's name must leave room for an 8.3 file name (12 characters).
  constexpr std::size_t kShortest = MAX_PATH - 12;
  if (wide.size() < kShortest || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // The long form takes the path as it stands: "." and ".." are resolved
  // and "/" made "\" first, as the short form would have them.
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return wide;
  full.resize(n);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return wide;
}

namespace {

FileError ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileError::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileError::NoPermission;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FileError::FolderGone;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileError::InUse;
    default:
      return FileError::Other;
  }
}

std::int64_t Ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow, Ticks(info.ftLastWriteTime), 0};
}

std::wstring FolderOf(const std::wstring& name) {
  const std::size_t slash = name.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
}

std::wstring NameOf(const std::wstring& name) {
  const std::size_t slash = name.find_last_of(L"\\/");
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// Wine's ReplaceFileW gives the new file none of what the Unix file had
// (its mode, access list, extended attributes), so there only a write in
// place keeps them. Wine names itself by an export of its ntdll.
bool OnWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The security ids whose files are the user's: the user's own, and the
// owner new files get (an administrator's are the Administrators').
bool OwnedByUser(const std::wstring& file) {
  DWORD size = 0;
  ::GetFileSecurityW(file.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
  if (size == 0) return false;
  std::string descriptor(size, '\0');
  if (!::GetFileSecurityW(file.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), size, &size)) return false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner) return false;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool mine = false;
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    DWORD length = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &length);
    std::string info(length, '\0');
    if (length == 0 || !::GetTokenInformation(token, kind, info.data(), length, &length)) continue;
    const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner;
    if (::EqualSid(sid, owner)) mine = true;
  }
  ::CloseHandle(token);
  return mine;
}

// The file system of Windows: the new file
// takes the old one's place by ReplaceFileW, which keeps the replaced file's
// attributes, access list and other streams.
class WindowsFiles final : public FileSystem {
 public:
  ~WindowsFiles() override { Close(); }

  FileError Look(const std::string& path, FileFacts& facts) override {
    const std::wstring name = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileError::None : ErrorOf(error);
    }
    facts.exists = true;
    facts.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      facts.plain = false;
      return FileError::None;
    }
    // Asking for no access is refused by no other program's sharing.
    const HANDLE file =
        ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ErrorOf(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!known) {
      facts.plain = false;
      return FileError::None;
    }
    facts.stamp = StampOf(info);
    facts.replaceable = info.nNumberOfLinks <= 1 && !OnWine();
    return FileError::None;
  }

  FileError Read(const std::string& path, std::string& bytes, FileStamp& stamp) override {
    const HANDLE file =
        ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ErrorOf(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) {
      ::CloseHandle(file);
      return FileError::NotAFile;
    }
    stamp = StampOf(info);
    // Read no further than the size seen here: a file growing meanwhile
    // stays within the limit too.
    if (stamp.size > kLargestProfile) {
      ::CloseHandle(file);
      return FileError::TooLarge;
    }
    bytes.resize(static_cast<std::size_t>(stamp.size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 20));
      if (!::ReadFile(file, bytes.data() + got, want, &n, nullptr)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        bytes.clear();
        return ErrorOf(error);
      }
      if (n == 0) break;  // it shrank while being read
      got += n;
    }
    bytes.resize(got);
    ::CloseHandle(file);
    return FileError::None;
  }

  FileError OpenBeside(const std::string& path, const std::string& temp, bool& taken) override {
    Close();
    temp_ = FolderOf(SystemPath(path)) + NameOf(Utf16(temp));
    file_ = ::CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        taken = true;
        return FileError::None;
      }
      return ErrorOf(error);
    }
    named_ = true;
    return FileError::None;
  }

  FileError OpenInPlace(const std::string& path) override {
    Close();
    file_ = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return ErrorOf(::GetLastError());
    named_ = false;
    return FileError::None;
  }

  FileError Reserve(std::uint64_t size) override {
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(file_, FileAllocationInfo, &allocation, sizeof allocation)) {
      return FileError::None;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return FileError::DiskFull;
    // Where the allocation cannot be asked for (Wine), the room past the old
    // text is taken by writing zeros there, which read as no line at all;
    // moving the end of the file out would take no room on a sparse file.
    LARGE_INTEGER now{};
    if (!::GetFileSizeEx(file_, &now)) return ErrorOf(::GetLastError());
    if (static_cast<std::uint64_t>(now.QuadPart) < size) {
      if (!::SetFilePointerEx(file_, now, nullptr, FILE_BEGIN)) return ErrorOf(::GetLastError());
      const std::string zeros(1u << 16, '\0');
      FileError error = FileError::None;
      for (std::uint64_t left = size - static_cast<std::uint64_t>(now.QuadPart);
           left > 0 && error == FileError::None;) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(left, zeros.size()));
        if (!::WriteFile(file_, zeros.data(), chunk, &n, nullptr)) error = ErrorOf(::GetLastError());
        else if (n == 0) error = FileError::DiskFull;
        left -= n;
      }
      if (error == FileError::None && !::FlushFileBuffers(file_)) error = ErrorOf(::GetLastError());
      if (error != FileError::None) {
        // The file as it was, to the byte.
        if (::SetFilePointerEx(file_, now, nullptr, FILE_BEGIN)) ::SetEndOfFile(file_);
        return error;
      }
    }
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file_, start, nullptr, FILE_BEGIN)) return ErrorOf(::GetLastError());
    return FileError::None;
  }

  FileError Write(std::string_view bytes, std::size_t& written) override {
    DWORD n = 0;
    if (!::WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      return ErrorOf(::GetLastError());
    }
    written = n;
    return FileError::None;
  }

  FileError Finish(std::uint64_t size) override {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_) || !::FlushFileBuffers(file_)) {
      return ErrorOf(::GetLastError());
    }
    return FileError::None;
  }

  // ReplaceFileW gives the new file all the old one has as it swaps them.
  FileError Keep(const std::string&) override { return FileError::None; }

  FileError Commit(const std::string& path) override {
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    const std::wstring name = SystemPath(path);
    const bool replaced =
        ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES
            ? ::ReplaceFileW(name.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
            : ::MoveFileExW(temp_.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) return ErrorOf(::GetLastError());
    named_ = false;
    return FileError::None;
  }

  void Abandon() override {
    Close();
    if (named_) ::DeleteFileW(temp_.c_str());
    named_ = false;
  }

  void Close() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  std::vector<Leftover> Leftovers(const std::string& path, const std::string& prefix) override {
    std::vector<Leftover> found;
    const std::wstring folder = FolderOf(SystemPath(path));
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW((folder + Utf16(prefix) + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::wstring at = folder + entry.cFileName;
      found.push_back({Utf8(at), OwnedByUser(at), Ticks(entry.ftLastWriteTime)});
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return found;
  }

  void Remove(const std::string& leftover) override { ::DeleteFileW(SystemPath(leftover).c_str()); }

  std::int64_t RunStarted() override {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Ticks(created);
  }

  std::uint64_t Seed() override {
    return (static_cast<std::uint64_t>(::GetTickCount64()) << 20) ^
           (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^ ::GetCurrentThreadId();
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool named_ = false;
  std::wstring temp_;
};

}  // namespace

std::unique_ptr<FileSystem> WindowsFileSystem() { return std::make_unique<WindowsFiles>(); }

}  // namespace nupika::win32
