/*
 * Defines the one proof hook that callers test before use.
 */
#include "run/certify_hook.h"

// Constant initialisation precedes dynamic initialisers, so none of their assignments is
// overwritten.
certifier run_certifier = nullptr;
