// The layer's state, and the error WinGetLastError reports.
#include "layer_state.h"
#include "look.h"

namespace {
LayerState layerState;
// Outside the layer's state: a failed WinInitialize has no session to keep it in.
ULONG lastError = 0;
}

LayerState &Layer() { return layerState; }

bool LayerInitialised() { return layerState.hab != 0; }

LONG LookScale() { return layerState.scale; }

void RecordError(USHORT code) { lastError = MAKEERRORID(SEVERITY_ERROR, code); }

void ClearLastError() { lastError = 0; }

ULONG APIENTRY WinGetLastError(HAB)
{
    ULONG error = lastError;
    lastError = 0;
    return error;
}
