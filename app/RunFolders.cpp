/*
 * Asks the file locations for each folder and gathers the paths in the struct jobs take.
 */
#include "app/RunFolders.h"

namespace corvath {

jobs::JobFolders runFolders(const FileLocations& locations) {
    jobs::JobFolders folders;
    folders.gstr1 = locations.downloadFolder("gstr1");
    folders.gstr3b = locations.downloadFolder("gstr3b");
    folders.drc03Documents = locations.drc03DocumentFolder();
    return folders;
}

} // namespace corvath
