#include "instance_channel.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "program_name.h"
#include "wide_text_win32.h"

namespace zentaline::platform {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kClassName[] = L"ZentalineInstance";
// Marks our WM_COPYDATA among any other program's.
constexpr ULONG_PTR kCopyDataTag = 0x5a454e54;  // "ZENT"
// How long a start waits for a controller that holds the claim but has no window yet,
// and how long anyone waits for an answer.
constexpr auto kWindowWait = 5s;
constexpr UINT kAnswerWaitMs = 10000;

std::wstring MutexName(const std::string& key) { return L"Local\\Zentaline-" + WideFromBytes(key); }
std::wstring WindowTitle(const std::string& key) { return L"Zentaline " + WideFromBytes(key); }

// The user of a process's token; empty when it cannot be read.
std::vector<BYTE> TokenUser(HANDLE process) {
  std::vector<BYTE> user;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  user.resize(size);
  if (size == 0 || !GetTokenInformation(token, ::TokenUser, user.data(), size, &size)) user.clear();
  CloseHandle(token);
  return user;
}

bool SameUser(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  if (a.empty() || b.empty()) return false;
  return EqualSid(reinterpret_cast<const TOKEN_USER*>(a.data())->User.Sid,
                  reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid) != FALSE;
}

// Whether the window that sent a request belongs to a process of this user in this session.
bool SenderIsOurs(HWND sender) {
  DWORD pid = 0;
  if (sender == nullptr || GetWindowThreadProcessId(sender, &pid) == 0 || pid == 0) return false;
  DWORD ourSession = 0, theirSession = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &ourSession) || !ProcessIdToSessionId(pid, &theirSession) ||
      ourSession != theirSession)
    return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  const bool same = SameUser(TokenUser(process), TokenUser(GetCurrentProcess()));
  CloseHandle(process);
  return same;
}

class Win32InstanceServer : public InstanceServer {
 public:
  Win32InstanceServer(HANDLE mutex, std::size_t maxRequest, int refusedCode, InstanceHandler handler)
      : m_mutex(mutex), m_maxRequest(maxRequest), m_refusedCode(refusedCode), m_handler(std::move(handler)) {}

  ~Win32InstanceServer() override {
    if (m_window != nullptr) DestroyWindow(m_window);
    CloseHandle(m_mutex);
  }

  bool Create(const std::string& key) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExW(instance, kClassName, &windowClass)) {
      windowClass.lpfnWndProc = &WindowProc;
      windowClass.hInstance = instance;
      windowClass.lpszClassName = kClassName;
      if (RegisterClassExW(&windowClass) == 0) return false;
    }
    // A message-only window: no broadcast reaches it and it is found only by name.
    m_window =
        CreateWindowExW(0, kClassName, WindowTitle(key).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    return m_window != nullptr;
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32InstanceServer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self != nullptr)
      return self->Serve(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // One request per message, read only from a checked sender and only when its size fits.
  LRESULT Serve(HWND sender, const COPYDATASTRUCT* data) {
    if (data == nullptr || data->dwData != kCopyDataTag) return 0;
    if (!SenderIsOurs(sender)) {
      std::fprintf(stderr, "%s: refused a request from a window of another user or session\n",
                   ProgramName().c_str());
      return m_refusedCode;
    }
    if (data->cbData == 0 || data->cbData > m_maxRequest || data->lpData == nullptr) {
      std::fprintf(stderr, "%s: refused a request of %lu bytes\n", ProgramName().c_str(),
                   static_cast<unsigned long>(data->cbData));
      return m_refusedCode;
    }
    return m_handler(std::string(static_cast<const char*>(data->lpData), data->cbData));
  }

  HANDLE m_mutex;
  HWND m_window = nullptr;
  std::size_t m_maxRequest;
  int m_refusedCode;
  InstanceHandler m_handler;
};

}  // namespace

InstanceClaim ClaimInstance(const std::string& key, std::size_t maxRequestBytes, int refusedCode,
                            InstanceHandler handler) {
  InstanceClaim claim;
  // The mutex is the claim: it lives as long as a handle to it, so it goes with a
  // controller that ends in any way. The caption windows inherit no handle.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(key).c_str());
  if (mutex == nullptr) {
    claim.problem = "cannot create the controller's mutex (error " + std::to_string(GetLastError()) + ")";
    return claim;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    claim.outcome = InstanceClaim::AnotherRuns;
    return claim;
  }
  auto server = std::make_unique<Win32InstanceServer>(mutex, maxRequestBytes, refusedCode, std::move(handler));
  if (!server->Create(key)) {
    claim.problem = "cannot create the controller's request window (error " + std::to_string(GetLastError()) + ")";
    return claim;
  }
  claim.outcome = InstanceClaim::Claimed;
  claim.server = std::move(server);
  return claim;
}

InstanceDelivery SendInstanceRequest(const std::string& key, std::string_view request, bool claimedElsewhere) {
  InstanceDelivery delivery;
  const std::wstring title = WindowTitle(key);
  HWND server = nullptr;
  const auto give_up = std::chrono::steady_clock::now() + kWindowWait;
  while ((server = FindWindowExW(HWND_MESSAGE, nullptr, kClassName, title.c_str())) == nullptr) {
    if (!claimedElsewhere || std::chrono::steady_clock::now() >= give_up) {
      delivery.outcome = claimedElsewhere ? InstanceDelivery::NoAnswer : InstanceDelivery::NoServer;
      return delivery;
    }
    std::this_thread::sleep_for(20ms);
  }
  // The server asks who sends: a window of ours, message-only like its own.
  const HWND own =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (own == nullptr) {
    delivery.problem = "cannot create a window (error " + std::to_string(GetLastError()) + ")";
    return delivery;
  }
  std::string bytes(request);
  COPYDATASTRUCT data{kCopyDataTag, static_cast<DWORD>(bytes.size()), bytes.data()};
  DWORD_PTR answer = 0;
  const LRESULT sent = SendMessageTimeoutW(server, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                                           reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kAnswerWaitMs, &answer);
  DestroyWindow(own);
  if (sent == 0 || answer == 0) {
    delivery.outcome = InstanceDelivery::NoAnswer;
    return delivery;
  }
  delivery.outcome = InstanceDelivery::Answered;
  delivery.answer = static_cast<int>(answer);
  return delivery;
}

}  // namespace zentaline::platform
