#include "dbkit/UpdateSql.h"

// The statements are plain values; this file gives the class its home for moc.
