#pragma once
// The catalogue's schema version checked at login, after the data module
// attached it. The program works only on a catalogue of its own version:
// - a newer catalogue is refused, naming both versions; nothing is written;
// - an older one is offered to the administrator for upgrade (the verified
//   backup first, into the program's backup folder), after which the data
//   module attaches it again; anyone else is told to ask for it, and works
//   read-only meanwhile (a read-only transaction: the server refuses every
//   write), as does an administrator who declines or whose upgrade failed.
// The administrator is SYSDBA, a holder of the administrators' role, or the
// librarian of an embedded catalogue (one desk, no accounts).

class TDM_frm;
class QString;

// True when the program may go on with the attached catalogue; false when
// it must end (a box has said why). `programDir` ends with a separator.
bool checkCatalogueVersion(TDM_frm& dm, const QString& programDir);
