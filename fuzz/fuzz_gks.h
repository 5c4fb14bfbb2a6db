// The drawing kernel for fuzz targets that draw: opened once, with the
// shipped tables, onto a PostScript workstation writing to the null device.
#ifndef ZEM_FUZZ_GKS_H
#define ZEM_FUZZ_GKS_H

#include "vezere.h"
#include "zem.h"

// True when the workstation is open.
inline bool fuzz_open_null_ps()
{
    RES_put("file_path", ZEM_DATA_DIR);
    gopen_gks(nullptr, 0);
    char conn[] = "/dev/null,color";
    return gopen_ws(1, conn, PS) == 0;
}

#endif
