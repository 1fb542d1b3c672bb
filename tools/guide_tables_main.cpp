// talv-guide-tables: prints the Markdown tables that docs/translating.md holds between its
// table markers.
#include "common/output.h"
#include "tools/guide_tables.h"

namespace {

int print_tables(int, const char* const*) {
    talv::out_printf("%s", talv::guide::guide_tables_markdown().c_str());
    return 0;
}

}  // namespace

// A failed write of the tables (a full disk under a redirect) is an error, not a silent 0.
int main(int argc, char** argv) { return talv::run_with_checked_output(print_tables, argc, argv); }
