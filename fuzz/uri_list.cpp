// text/uri-list as the X11 driver hands it on: the items read from it, and the
// drag information built from them and taken apart again as a drop target would.
#include "headless_screen.h"
#include "uri_list.h"

#include <string_view>

namespace {

struct Session {
    HeadlessScreen display{64, 64};
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Session *session = new Session;
    (void)session;
    const std::string_view text((const char *)data, size);
    PDRAGINFO info = PmBeginDrag(PmDragOffer{PmParseUriList(text, "fuzzhost"), DO_DEFAULT});
    if (info == nullptr)
        return 0;
    if (DrgAccessDraginfo(info)) {
        const ULONG count = DrgQueryDragitemCount(info);
        char name[1024];
        for (ULONG i = 0; i < count; i++) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, i);
            if (item == nullptr)
                continue;
            (void)DrgVerifyRMF(item, "DRM_OS2FILE", nullptr);
            DrgQueryStrName(item->hstrContainerName, sizeof name, name);
            DrgQueryStrName(item->hstrSourceName, sizeof name, name);
        }
        DrgFreeDraginfo(info);
    }
    PmEndDrag(info);
    return 0;
}
