// talv-guide-tables: prints the Markdown tables that docs/translating.md holds between its
// table markers.
#include "common/output.h"
#include "tools/guide_tables.h"

int main() {
    talv::out_printf("%s", talv::guide::guide_tables_markdown().c_str());
    return 0;
}
