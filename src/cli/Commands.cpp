/*
 * Holds the table of subcommands, each with its name, its help synopsis and the function that runs
 * it, and builds the top-level usage text from it. Commands exposes the table as a span over a
 * static array. Usage walks the same table in order and appends the lock notes and
 * ExitStatusTable, so adding an entry to the table is enough for it to appear in the usage text.
 * Each synopsis starts with its usage lines and continues with description lines indented by two
 * blanks.
 */
#include "cli/Commands.h"

#include <array>

namespace cli {

namespace {

// std::array deduces its size from the eleven entries listed here, and their order is the order in
// which Usage prints them. The first line or lines of each synopsis are usage forms, and the
// following lines, which begin with two blanks, describe them; lines beginning with six blanks
// continue a long usage form. Every synopsis is one string built from adjacent literals, with
// embedded newlines and no trailing newline, since Usage adds the newline that ends each entry.
constexpr std::array kCommands{
    CommandEntry{"chips", "rombexzoz-cli chips [--json]\n  lists the chip catalogue, one line per type", RunChips},
    CommandEntry{"chip",
                 "rombexzoz-cli chip NAME [--series INDEX] [--json]\n"
                 "  commits NAME in the chip selection (typed into its edit, with the series of INDEX\n"
                 "  selected) and prints the values the selection derives",
                 RunChip},
    CommandEntry{"firmware",
                 "rombexzoz-cli firmware info FILE [--json]\n"
                 "  checks a unit firmware file as the program reads it (exit 2 when invalid)",
                 RunFirmware},
    CommandEntry{"run",
                 "rombexzoz-cli run OPERATION --chip NAME [--image FILE [--bin-offset ADDR]]\n"
                 "      [--ports GLOB | --demo] [--expect-units N] [--json] [--rop]\n"
                 "      [--serial-start N[,N,N,N] --serial-address ADDR [--serial-step N] [--big-endian]]\n"
                 "rombexzoz-cli run OPERATION --project FILE.PBK [--ports GLOB | --demo] [--expect-units N] [--json]\n"
                 "  OPERATION: download, auto, blank, erase, program, verify, protect, read-option,\n"
                 "  reset or read-id; runs the window's command on every online, idle unit and waits\n"
                 "  until each has ended (exit 1 when one failed, 3 when no unit was online and idle, or\n"
                 "  fewer than N with --expect-units: then nothing is sent);\n"
                 "  --project loads the chip, the settings and the image as \"Load From Project File\" does\n"
                 "rombexzoz-cli run OPERATION --job CODE [--ports GLOB | --demo] [--expect-units N] [--json]\n"
                 "  --job loads the project a job's code names in the jobs folder, as a scanned code does\n"
                 "  run takes [--station NAME] [--operator NAME] [--work-order NUMBER] for the records\n"
                 "  and [--plant CONNINFO], the plant database they are sent to\n"
                 "rombexzoz-cli run read-memory OUT --chip NAME [--ports GLOB | --demo] [--json]\n"
                 "  reads channel 1's chip and saves the chip's whole Flash to OUT (.bin, .hex, .s19)\n"
                 "rombexzoz-cli run read-address ADDR LENGTH [--ports GLOB | --demo] [--json]\n"
                 "  prints LENGTH bytes (16..4096) from ADDR (low four bits cleared) of channel 1's chip\n"
                 "rombexzoz-cli run upgrade [--ports GLOB | --demo] [--json]\n"
                 "  sends the firmware file beside the program to every connected unit (exit 1 when a unit\n"
                 "  failed, 2 when the file is missing or invalid, 3 when no unit is connected)",
                 RunRun},
    CommandEntry{"image",
                 "rombexzoz-cli image info FILE --chip NAME [--bin-offset ADDR] [--more FILE]... [--json]\n"
                 "  chooses the chip, loads FILE as \"加载数据\" does (a binary file at the absolute\n"
                 "  address ADDR, else at the chip's Flash start), then each --more FILE on top, and\n"
                 "  prints the load summary; a malformed file exits 2 with FILE:LINE: message\n"
                 "rombexzoz-cli image convert IN OUT --chip NAME [--bin-offset ADDR] [--more FILE]... [--json]\n"
                 "  loads as above and saves the chip's whole Flash range to OUT, the format by its\n"
                 "  extension: .bin, .hex, .s19/.srec/.mot",
                 RunImage},
    CommandEntry{"project",
                 "rombexzoz-cli project info FILE.PBK [--json]\n"
                 "  loads a project file as \"Load From Project File\" does and prints what it restored\n"
                 "  (exit 2 when the file is unreadable or corrupt)\n"
                 "rombexzoz-cli project save OUT.PBK --chip NAME --image FILE [--bin-offset ADDR]\n"
                 "      [--product TEXT] [--rop] [--serial-start N[,N,N,N] --serial-address ADDR [--serial-step N]\n"
                 "      [--big-endian]] [--json]\n"
                 "  chooses the chip, loads the object file, ticks the settings and saves the set-up as\n"
                 "  a project file",
                 RunProject},
    CommandEntry{"monitor",
                 "rombexzoz-cli monitor [--ports GLOB | --demo] [--project FILE.PBK] [--count N] [--json]\n"
                 "      [--station NAME] [--operator NAME] [--work-order NUMBER] [--plant CONNINFO]\n"
                 "  connects as run does and reports the chips the units program by themselves after a\n"
                 "  download, step by step with OK/NG counts, until N final reports have come or it is\n"
                 "  interrupted (the log file is written either way). --project first downloads the\n"
                 "  project's set-up to every online unit, as \"下载\" after \"Load From Project File\";\n"
                 "  --demo needs it, and then puts a fresh chip into each demo unit's socket, the next\n"
                 "  one shortly after each chip's final report (exit 1 when a chip failed)",
                 RunMonitor},
    CommandEntry{"records",
                 "rombexzoz-cli records [--date YYYY-MM-DD | --from T --to T] [--station NAME] [--job CODE]\n"
                 "                      [--work-order NUMBER] [--series NAME] [--serial N] [--channel N]\n"
                 "                      [--file FILE] [--list] [--json]\n"
                 "rombexzoz-cli records export --output OUT.csv [the same selection]\n"
                 "rombexzoz-cli records import [--file FILE] [--json]\n"
                 "  summarises the chip records (the records database Log/records.sqlite and the day files\n"
                 "  Log/records-YYYY-MM-DD.csv it does not hold; today's without a selection): good, failed\n"
                 "  and yield per channel and in total, chips per hour; --list (and --serial) print each\n"
                 "  record. export writes the selection as a records file; import brings the day files\n"
                 "  (or FILE) into the records database, each record once\n"
                 "rombexzoz-cli records --plant CONNINFO [--date YYYY-MM-DD | --from T --to T] [--station NAME]\n"
                 "      [--job CODE] [--work-order NUMBER] [--series NAME] [--serial N] [--channel N] [--json]\n"
                 "  lists the matching records of every station from the plant database, then their figures;\n"
                 "  a good chip whose series and serial number another good chip holds is marked REPEATED\n"
                 "rombexzoz-cli records --plant-status [--json]\n"
                 "  says how many of the station's records wait to be sent to the plant database",
                 RunRecords},
    CommandEntry{"plant",
                 "rombexzoz-cli plant init CONNINFO [--json] | plant init --print-sql\n"
                 "  creates or upgrades the plant database's schema and, where the user may, its roles;\n"
                 "  --print-sql prints that SQL for a DBA instead\n"
                 "rombexzoz-cli plant sync [--plant CONNINFO] [--json]\n"
                 "  sends the records waiting in the station's outbox to the plant database\n"
                 "rombexzoz-cli plant series create NAME --first N [--last N] [--step N] --address A [--big-endian]\n"
                 "rombexzoz-cli plant series list [--json] | plant series end NAME\n"
                 "  the plant series whose numbers stations lease in blocks (each with [--plant CONNINFO];\n"
                 "  --print-sql prints the SQL for a DBA instead)",
                 RunPlant},
    CommandEntry{"serials",
                 "rombexzoz-cli serials [--series NAME] [--plant CONNINFO] [--json]\n"
                 "  lists the station's serial series (the ledger Log/serials.ledger): next number, last,\n"
                 "  values taken, good, and the numbers burned with their reason; --plant lists the\n"
                 "  plant database's series instead\n"
                 "rombexzoz-cli serials end NAME [--json]\n"
                 "  ends a series: nothing more is handed out from it",
                 RunSerials},
    CommandEntry{"settings",
                 "rombexzoz-cli settings [--json]\n"
                 "  prints every setting, its value and where it came from (default, the user's file or\n"
                 "  the station's file); exit 2 when a settings file is unreadable or holds a bad line",
                 RunSettings},
};

}  // namespace

// Returns a view of the static table, not a copy, so the span stays valid for the whole run and
// lists the entries in the same order as Usage.
std::span<const CommandEntry> Commands() { return kCommands; }

// The statuses 0 to 4 described here have the same values as the ExitStatus enum in Args.h. The
// 128 + N line follows the usual shell convention, giving 143 for SIGTERM (15) and 130 for SIGINT
// (2). The closing JSON notes state that the result line with exitStatus comes last and that an
// ending error comes first as an error event. Usage ends with this text, and it can also be called
// on its own.
std::string ExitStatusTable() {
    return "exit status, the same for every command:\n"
           "  0        everything asked for succeeded\n"
           "  1        a chip or channel failed, timed out or was aborted\n"
           "  2        the inputs are wrong or an output cannot be written: usage, unknown chip,\n"
           "           a missing, unreadable, malformed or corrupt file (project, firmware,\n"
           "           object or records file), a file that cannot be written, chip records\n"
           "           that cannot be written (records/stopWhenUnwritable); nothing is sent\n"
           "  3        no unit online and idle, or fewer than --expect-units\n"
           "  4        the station is locked for production (station/locked) and the command is one\n"
           "           the lock refuses, or --unlock-file held a wrong password; nothing is sent\n"
           "  128 + N  ended by signal N (143 for SIGTERM, 130 for SIGINT)\n"
           "with --json the last line is the command's {\"event\":\"result\",...,\"exitStatus\":N};\n"
           "an error that ends a command comes first as {\"event\":\"error\",\"code\":N,\"message\":...}\n";
}

// Starts with the three invocation forms and a commands heading, then adds one block per table
// entry, a blank line, the lock paragraph and the exit table.
std::string Usage() {
    std::string text =
        "usage: rombexzoz-cli COMMAND [ARGS] [OPTIONS]\n"
        "       rombexzoz-cli COMMAND --help\n"
        "       rombexzoz-cli --version\n\ncommands:\n";
    // Each entry's synopsis is copied character by character so that its line breaks can be
    // re-indented.
    for (const auto& command : kCommands) {
        text += "  ";
        // Every newline is followed by two more blanks, and the first line gets two from above.
        // Usage lines therefore start at column 2, description lines (two blanks in the synopsis)
        // at column 4, and continued usage forms (six blanks) at column 8. A synopsis has no final
        // newline, so the next line closes the entry.
        for (const char* c = command.synopsis; *c; ++c) text += *c == '\n' ? std::string("\n  ") : std::string(1, *c);
        text += "\n";
    }
    // The blank line separates the last command block from the lock paragraph.
    text += "\n";
    // Names the commands a locked station still runs and the --unlock-file option every command
    // takes. The text is fixed here, so a command added to the table, or a change to what the lock
    // refuses, needs this paragraph edited by hand.
    text +=
        "a station locked for production (station/locked in the station file) runs only the commands that\n"
        "change nothing (chips, chip, firmware info, image info, project info, records, settings, monitor\n"
        "without --project) and jobs given by their code (run OPERATION --job CODE); any command takes\n"
        "  --unlock-file FILE  the engineer password in FILE (its first line; the file readable by its\n"
        "                      owner only), which unlocks this one invocation\n\n";
    // Appended last, so the usage text ends with the exit statuses and the JSON notes.
    text += ExitStatusTable();
    return text;
}

}  // namespace cli
