#include "bench/clock.h"

#include "os/os.h"

namespace durchsatz {
namespace {

// Days from 1 January 1970 for a date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil).
long DaysFromCivil(long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long>(dayOfEra) - 719468;
}

constexpr long kDays1899To1970 = 25569;  // 30 December 1899 to 1 January 1970

}  // namespace

double TimeStamp(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                    kDays1899To1970;
  const double ms = hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond;
  return static_cast<double>(days) + ms / kMillisecondsPerDay;
}

double LocalTimeStamp() {
  // Two readings of the clock, the date first, as the stamps have always been taken.
  const os::LocalDate date = os::ReadLocalDate();
  const os::LocalTimeOfDay time = os::ReadLocalTimeOfDay();
  return TimeStamp(date.Year, date.Month, date.Day, time.Hour, time.Minute, time.Second,
                   time.Millisecond);
}

}  // namespace durchsatz
