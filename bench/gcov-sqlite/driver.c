/* Runs a varied set of SQL statements through SQLite (the amalgamation,
   compiled beside this file by bench/gcov-sqlite/run), so that its coverage
   files have many functions both run and not run: tables with and without
   rowid, indexes, views, triggers, foreign keys, upserts, window functions,
   recursive queries, JSON and date functions, transactions and savepoints,
   ATTACH, VACUUM, ANALYZE, pragmas, errors, and bound statements.
   Usage: driver [DATABASE]  (default: an in-memory database) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "sqlite3.h"

/* Running sum shared by count_row and main. The statement runs add one per result column of each
   row, and the final query adds key byte lengths and the integer parts of floats, so it measures
   activity rather than counting rows. */
static int rows;

/* Callback of sqlite3_exec, called once per result row with its n columns. It adds n rather than
   1, so a row of three columns adds 3. Returning 0 lets sqlite3_exec go on to the next row, where
   a nonzero value would abort the statement. */
static int count_row(void *unused, int n, char **values, char **names)
{
    (void)unused;
    (void)values;
    (void)names;
    rows += n;
    return 0;
}

/* sqlite3_exec steps each semicolon-separated statement of sql in turn and stops at the first that
   fails. A failure only prints a line, so failing entries of Statements, such as SELEC oops or the
   insert that breaks the CHECK on w, do not stop the later ones. */
static void run(sqlite3 *db, const char *sql)
{
    char *error = NULL;
    /* On failure SQLite sets error to a message it allocated, which must be released with
       sqlite3_free rather than free. */
    if (sqlite3_exec(db, sql, count_row, NULL, &error) != SQLITE_OK) {
        printf("error: %s\n", error);
        sqlite3_free(error);
    }
}

static const char *const Statements[] = {
    "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, c REAL, d BLOB)",
    "CREATE INDEX t_b ON t(b)",
    "CREATE TABLE u(x INTEGER, y TEXT UNIQUE, z DEFAULT 7, FOREIGN KEY(x) REFERENCES t(a))",
    "PRAGMA foreign_keys=ON",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500)"
    " INSERT INTO t SELECT i, 'name'||(i%37), i*1.5, randomblob(i%20) FROM n",
    "INSERT INTO u(x,y) SELECT a, b||a FROM t WHERE a%3=0",
    "SELECT b, count(*), sum(c), avg(c), min(a), max(a) FROM t GROUP BY b HAVING count(*)>5 ORDER BY 2 DESC",
    "SELECT * FROM t JOIN u ON t.a=u.x WHERE t.c BETWEEN 10 AND 300 ORDER BY u.y LIMIT 20 OFFSET 3",
    "SELECT a FROM t WHERE b IN (SELECT y FROM u) OR a IN (1,2,3)",
    "SELECT a, sum(c) OVER (PARTITION BY b ORDER BY a ROWS BETWEEN 2 PRECEDING AND CURRENT ROW),"
    " rank() OVER (ORDER BY c DESC), lag(a) OVER (ORDER BY a) FROM t",
    "SELECT upper(b), lower(b), length(d), hex(d), substr(b,2,3), replace(b,'a','A'), trim('  x  '),"
    " instr(b,'e'), printf('%5.2f|%d|%s', c, a, b), quote(d), typeof(c), abs(-a), round(c,1) FROM t LIMIT 50",
    "SELECT date('2024-02-29','+1 year'), time('12:34:56','+90 minutes'), julianday('2000-01-01'),"
    " strftime('%Y-%m-%d %H:%M:%f %w %j', '2023-10-05 14:30:00'), datetime(0,'unixepoch','localtime')",
    "SELECT json_object('a',1,'b',json_array(1,2,'x')), json_extract('{\"k\":[1,{\"m\":2}]}','$.k[1].m'),"
    " json_valid('{]'), json_group_array(a) FROM t WHERE a<10",
    "SELECT value FROM json_each('[1,2,[3,4],{\"q\":5}]')",
    "SELECT CASE WHEN a%2 THEN 'odd' WHEN a%3 THEN 'three' ELSE 'even' END, coalesce(NULL,b), nullif(a,3),"
    " iif(a>5,'big','small'), a LIKE '1%', b GLOB 'name1*', cast(c AS INTEGER), c IS NULL FROM t LIMIT 40",
    "CREATE VIEW v AS SELECT a, b FROM t WHERE a>100",
    "SELECT count(*) FROM v",
    "CREATE TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO u(x,y) VALUES (new.a, 'trig'||new.a); END",
    "UPDATE t SET c=c+1 WHERE a<20",
    "INSERT INTO u(x,y) VALUES (1,'dup') ON CONFLICT(y) DO UPDATE SET z=z+1",
    "INSERT INTO u(x,y) VALUES (1,'dup') ON CONFLICT(y) DO UPDATE SET z=z+1",
    "INSERT OR REPLACE INTO t(a,b) VALUES (1,'replaced')",
    "DELETE FROM u WHERE y LIKE 'trig%' AND x>10",
    "BEGIN; SAVEPOINT s1; DELETE FROM u WHERE x>100; ROLLBACK TO s1; RELEASE s1; COMMIT",
    "SELECT a FROM t EXCEPT SELECT x FROM u INTERSECT SELECT a FROM t UNION SELECT 0",
    "SELECT * FROM (SELECT a, b FROM t ORDER BY a DESC LIMIT 10) AS s LEFT JOIN u ON s.a=u.x",
    "SELECT group_concat(b, ';') FROM (SELECT DISTINCT b FROM t)",
    "CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID",
    "INSERT INTO w VALUES ('a',1),('b',2.5),('c','three'),('d',x'0102'),('e',NULL)",
    "SELECT * FROM w WHERE k>'b' ORDER BY v",
    "ANALYZE",
    "SELECT * FROM sqlite_stat1",
    "EXPLAIN QUERY PLAN SELECT * FROM t WHERE b='name3'",
    "EXPLAIN SELECT * FROM t WHERE a=5",
    "PRAGMA integrity_check",
    "PRAGMA table_info(t)",
    "PRAGMA index_list(t)",
    "ALTER TABLE u ADD COLUMN extra TEXT DEFAULT 'e'",
    "ALTER TABLE u RENAME TO u2",
    "ATTACH ':memory:' AS aux",
    "CREATE TABLE aux.m(q)",
    "INSERT INTO aux.m SELECT a FROM t LIMIT 5",
    "SELECT * FROM aux.m, main.w",
    "DETACH aux",
    "SELEC oops",
    "SELECT * FROM missing_table",
    "INSERT INTO u2(x,y) VALUES (99999,'badref')",
    "CREATE TABLE g(id INTEGER PRIMARY KEY, v GENERATED ALWAYS AS (id*2) STORED, w CHECK (w>0))",
    "INSERT INTO g(id,w) VALUES (1,1),(2,5)",
    "INSERT INTO g(id,w) VALUES (3,-1)",
    "SELECT sum(v), total(w), count(DISTINCT w) FROM g",
    "DROP TRIGGER tr",
    "DROP VIEW v",
    "REINDEX",
    "VACUUM",
    "SELECT zeroblob(10), randomblob(4) IS NOT NULL, unicode('A'), char(72,105), soundex('Robert')",
    "SELECT 1/0, 5%0, 9223372036854775807+1, -9223372036854775808-1, 1e308*10, 'abc'<'abd'",
};

int main(int argc, char **argv)
{
    /* Any arguments after the first are ignored. The name ":memory:" gives a new database that
       exists only for this connection. */
    const char *path = argc > 1 ? argv[1] : ":memory:";
    sqlite3 *db;
    /* If the database cannot be opened, the program prints a line and exits with status 1. */
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        printf("cannot open %s\n", path);
        return 1;
    }
    /* Requested before any statement runs. An in-memory database keeps its memory journal, so WAL
       applies only when a file path is given. */
    run(db, "PRAGMA journal_mode=WAL");
    /* The array size divided by the size of one element gives the entry count, so adding a
       statement needs no other change. */
    for (size_t i = 0; i < sizeof Statements / sizeof Statements[0]; i++)
        run(db, Statements[i]);

    /* Prepared statements with bound values of every type. */
    sqlite3_stmt *st;
    /* This block is skipped if preparation fails, for example when w was not created. The keys
       key000 to key049 sort after the earlier keys 'a' to 'e', so they never collide with the
       primary key. */
    if (sqlite3_prepare_v2(db, "INSERT INTO w VALUES (?1, ?2)", -1, &st, NULL) == SQLITE_OK) {
        for (int i = 0; i < 50; i++) {
            char key[32];
            /* %03d pads to three digits, so i = 7 gives key007 and the keys sort in the order of
               i. */
            snprintf(key, sizeof key, "key%03d", i);
            /* SQLITE_TRANSIENT makes SQLite copy key when it is bound, because the buffer is
               rewritten on the next pass. */
            sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
            /* i % 4 cycles the value through integer, real, blob and null. For i = 4 the value is
               4000012, and for i = 5 it is 5 / 7.0, about 0.714. */
            switch (i % 4) {
            case 0: sqlite3_bind_int64(st, 2, i * 1000003LL); break;
            case 1: sqlite3_bind_double(st, 2, i / 7.0); break;
            /* The blob is the first 3 bytes of key, which are the same for every i. */
            case 2: sqlite3_bind_blob(st, 2, key, 3, SQLITE_TRANSIENT); break;
            default: sqlite3_bind_null(st, 2); break;
            }
            sqlite3_step(st);
            /* Reset returns the statement to its start so it can be stepped again. Both parameters
               are bound afresh on every pass. */
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    /* Each row adds the byte length of its key to rows, 6 for key007 or 1 for 'b'. A REAL value
       also adds its integer part, so 2.5 adds 2. */
    if (sqlite3_prepare_v2(db, "SELECT k, v, typeof(v) FROM w ORDER BY k", -1, &st, NULL) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows += sqlite3_column_bytes(st, 0);
            /* (int) truncates toward zero, so 0.714 adds nothing. */
            if (sqlite3_column_type(st, 1) == SQLITE_FLOAT) rows += (int)sqlite3_column_double(st, 1);
        }
        sqlite3_finalize(st);
    }
    /* sqlite3_total_changes counts rows changed over the whole connection, while rows reflects
       query output. */
    printf("%d rows, %d changes\n", rows, sqlite3_total_changes(db));
    sqlite3_close(db);
    return 0;
}
