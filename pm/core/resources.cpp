// The program's resources, registered by the generated resource file.
#include "pm_resources.h"

namespace {
const PmResourceRegistration *first = nullptr;
}

PmResourceRegistration::PmResourceRegistration(ULONG type_, ULONG id_, const char *text_)
    : type(type_), id(id_), text(text_), next(first)
{
    // New entries go to the head, so for a repeated type and id the one registered last is found.
    first = this;
}

const char *PmFindResource(ULONG type, ULONG id)
{
    for (const PmResourceRegistration *r = first; r; r = r->next)
        if (r->type == type && r->id == id)
            return r->text;
    return nullptr;
}
