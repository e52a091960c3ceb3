// Reading the rendering-mechanism-and-format strings and type lists of drag
// items, on its own so that it can be exercised without string handles.
#ifndef PM_DRAG_RENDERING_MECHANISM_H
#define PM_DRAG_RENDERING_MECHANISM_H

// Whether a rendering-mechanism-and-format string offers mech with fmt; a null
// mech or fmt stands for any. Never reads past the string's terminating NUL.
bool PmRmfOffers(const char *rmf, const char *mech, const char *fmt);

// Whether a comma-separated type list holds type; with firstOnly, only its first
// (true) type counts.
bool PmTypeListHas(const char *types, const char *type, bool firstOnly);

#endif
