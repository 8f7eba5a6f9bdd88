// SIGINT is Ctrl-C or Ctrl-Break (INT 23h); SIGABRT comes from abort().
// A handler is called once the INT 21h call that saw the key has returned.
#ifndef PURGIXD_DOSRT_SIGNAL_H
#define PURGIXD_DOSRT_SIGNAL_H

extern "C" {

typedef void (*sighandler_t)(int);
#define SIG_DFL (reinterpret_cast<sighandler_t>(0))
#define SIG_IGN (reinterpret_cast<sighandler_t>(1))
#define SIG_ERR (reinterpret_cast<sighandler_t>(-1))
#define SIGINT 2
#define SIGABRT 22

sighandler_t signal(int iSignal, sighandler_t pHandler);

}

#endif
