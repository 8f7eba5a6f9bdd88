// Calendar time from the DOS clock. DOS keeps local time only and knows no
// zone, so the clock is taken as UTC.
#ifndef PURGIXD_DOSRT_TIME_H
#define PURGIXD_DOSRT_TIME_H

extern "C" {

typedef long time_t;

struct tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

time_t time(time_t *pTime);
struct tm *gmtime(const time_t *pTime);

}

#endif
