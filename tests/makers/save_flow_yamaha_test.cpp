// The Yamaha row of the save-flow tests (save_flow_test.cpp).
#include "makers/save_flow_rows.h"
#include "makers/yamaha/sff_test_style.h"
#include "state/program_state.h"

namespace qv {

MakerRow YamahaSaveRow() {
    return OneFile(
        "Yamaha SFF",
        [](const std::string&) {
            sfftest::ResetSffWriterWorld();
            StyleSlotNames.assign(1, "SLOW");
            sfftest::PutNotes(0, 10, {{0, 40, 100, 96}});
        },
        "SLOW.STY", SaveYamahaStyle);
}

}  // namespace qv
