// Every record of every patch list finds its check bytes in the original.
#include "contributions.h"
#include "patch/driver/patch_passes.h"

namespace talv::standin {

void plant_patch_lists(TrackImage& original, const WorkFolder&) {
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        for (const PatchRecord* list : pass.lists) {
            if (list == nullptr) continue;
            for (const PatchRecord* record = list; record->ram_offset != 0; ++record) {
                original.put_ram(pass.region_start, record->ram_offset,
                                 {record->check[0], record->check[1]});
            }
        }
    }
}

}  // namespace talv::standin
