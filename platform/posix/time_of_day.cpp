#include "time_of_day.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <ctime>

namespace nupika::posix {

namespace {

// The time format's text comes in the character set of the user's time
// locale (only LC_TIME follows the user, so the program's own character
// set says nothing of it): EUC-JP for ja_JP.eucJP, say. The clock draws
// UTF-8, so other sets are converted; text that does not convert is kept.
std::string TimeTextToUtf8(const std::string& text) {
  static const iconv_t converter = [] {
    const locale_t time_locale = newlocale(LC_CTYPE_MASK, std::setlocale(LC_TIME, nullptr), nullptr);
    if (!time_locale) return reinterpret_cast<iconv_t>(-1);
    const std::string codeset = nl_langinfo_l(CODESET, time_locale);
    freelocale(time_locale);
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return reinterpret_cast<iconv_t>(-1);
    return iconv_open("UTF-8", codeset.c_str());
  }();
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string in = text;
  std::string out(text.size() * 4 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t from_left = in.size(), to_left = out.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return text;
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace

TimeOfDay::TimeOfDay() { std::setlocale(LC_TIME, ""); }

std::string TimeOfDay::Now() {
  const std::time_t now = std::time(nullptr);
  return text_.At(now, [now] {
    // localtime_r keeps the zone it first read; tzset looks again (a
    // stat of /etc/localtime, read anew only when it is another file), so a
    // change of the system's zone shows within the second, at no extra
    // wakeup: this runs once a second, when the text changes anyway.
    tzset();
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, "%X", &local);
    return TimeTextToUtf8(std::string(text, n));
  });
}

}  // namespace nupika::posix
