-- The version of the catalogue's schema: one row, the number of the last
-- upgrade step (sql/upgrade/) the catalogue has, written by create and by
-- each step in the step's own transaction. A table, so that it travels with
-- a backup; readable by everyone, as the program checks it at login.
CREATE TABLE T_SCHEMA_VERSION (
  VERSION INTEGER NOT NULL
);
GRANT SELECT ON T_SCHEMA_VERSION TO PUBLIC;
