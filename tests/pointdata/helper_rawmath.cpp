// Test driver of the point-data calculator: nothing in the system calls
// it, so this one hands its positional words to RAW_math_command as one
// command, with no logic of its own.
//   helper_rawmath [options] WORD ...
// e.g. helper_rawmath -pa miss=0,outmiss prmsl.raw sub sp.raw = diff.raw
// Exits 0 when the command succeeded; when it failed, 12 when an output
// was not written whole, 13 when an input was damaged, else 1 (refused,
// or an input that did not open).
#include "zemraw.h"
#include "zemresrc.h"

namespace {

const res_type keyed[] = {
    RES_message, RES_file_path, RES_raw_path,  RES_name_conv,  RES_current, RES_parameter,
    RES_identifier, RES_plot_format, RES_null,
};
const res_type positional[] = {RES_filenames, RES_null};

} // namespace

int main(int argc, char **argv)
{
    RES_init(argc, argv, keyed, positional);
    int num = 0;
    char **words = nullptr;
    RES_getvals("filename", &num, &words);
    const int ok = RAW_math_command(num, words);
    MESS_flush_outputs();   // a failed standard output is named and recorded before the status is chosen
    free_parsed_array(num, words);
    // the command's own result decides; the recorded status says why
    if (ok == 1) return 0;
    return ZEM_get_status() ? ZEM_get_status() : 1;
}
