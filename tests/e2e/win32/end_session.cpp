// Tells the saver window the session ends, as Windows does at log-off:
// WM_QUERYENDSESSION, then WM_ENDSESSION with TRUE. Prints "sent", or
// "no saver" when no saver window is there.
#include <windows.h>

#include <cstdio>

int main() {
  HWND saver = FindWindowW(L"NupikaSaverWindow", nullptr);
  if (!saver) {
    std::printf("no saver\n");
    return 1;
  }
  DWORD_PTR result = 0;
  SendMessageTimeoutW(saver, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &result);
  SendMessageTimeoutW(saver, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &result);
  std::printf("sent\n");
  return 0;
}
