/* The driver of the SQLite amalgamation that the benchmark scripts build and
   run (bench/sqlite/amalgamation.py): opens a database, runs the fixed
   statements of a workload, then every statement given on its command line,
   in order. Two workloads:

   features  what bench/gcov-sqlite checks the conversion on: many functions
             run and many not: tables with and without rowid, indexes, views,
             triggers, foreign keys, upserts, window functions, recursive
             queries, JSON and date functions, transactions and savepoints,
             ATTACH, VACUUM, ANALYZE, pragmas, statements that fail on
             purpose, and bound statements of every type; rows read counted.
   orders    what bench/report and bench/probes plan tests on: customers and
             their orders (joins, grouping, views, a trigger's audit trail,
             window, string, date and JSON functions, savepoints) and no
             pragma, so that the plan has a clear first target.

   Each workload keeps the calls it was measured with (the orders workload
   reads no rows), so that the figures in bench/ stay comparable.

   Usage: driver WORKLOAD [--database PATH] [STATEMENT...]  (default: in memory)

   Writes failures not expected to standard error. Exit status 0; 1 when a
   statement given on the command line fails; 2 on a bad command line, when
   the database cannot be opened, or when a fixed statement fails or
   succeeds against its expectation. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sqlite3.h"

static int rows;

static int count_row(void *unused, int n, char **values, char **names)
{
    (void)unused;
    (void)values;
    (void)names;
    rows += n;
    return 0;
}

/* Runs `sql`, its rows given to `callback` (none read when it is NULL); 1
   when it succeeds, 0 when it fails (said on standard error unless
   `failure_expected`). */
static int run(sqlite3 *db, const char *sql, sqlite3_callback callback, int failure_expected)
{
    char *error = NULL;
    if (sqlite3_exec(db, sql, callback, NULL, &error) == SQLITE_OK)
        return 1;
    if (!failure_expected)
        fprintf(stderr, "driver: %s: %s\n", sql, error ? error : "failed");
    sqlite3_free(error);
    return 0;
}

struct statement {
    const char *sql;
    int fails; /* 1: fails on purpose (an error path of SQLite) */
};

static const struct statement features[] = {
    {"PRAGMA journal_mode=WAL", 0},
    {"CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT, c REAL, d BLOB)", 0},
    {"CREATE INDEX t_b ON t(b)", 0},
    {"CREATE TABLE u(x INTEGER, y TEXT UNIQUE, z DEFAULT 7, FOREIGN KEY(x) REFERENCES t(a))", 0},
    {"PRAGMA foreign_keys=ON", 0},
    {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500)"
     " INSERT INTO t SELECT i, 'name'||(i%37), i*1.5, randomblob(i%20) FROM n", 0},
    {"INSERT INTO u(x,y) SELECT a, b||a FROM t WHERE a%3=0", 0},
    {"SELECT b, count(*), sum(c), avg(c), min(a), max(a) FROM t GROUP BY b HAVING count(*)>5 ORDER BY 2 DESC", 0},
    {"SELECT * FROM t JOIN u ON t.a=u.x WHERE t.c BETWEEN 10 AND 300 ORDER BY u.y LIMIT 20 OFFSET 3", 0},
    {"SELECT a FROM t WHERE b IN (SELECT y FROM u) OR a IN (1,2,3)", 0},
    {"SELECT a, sum(c) OVER (PARTITION BY b ORDER BY a ROWS BETWEEN 2 PRECEDING AND CURRENT ROW),"
     " rank() OVER (ORDER BY c DESC), lag(a) OVER (ORDER BY a) FROM t", 0},
    {"SELECT upper(b), lower(b), length(d), hex(d), substr(b,2,3), replace(b,'a','A'), trim('  x  '),"
     " instr(b,'e'), printf('%5.2f|%d|%s', c, a, b), quote(d), typeof(c), abs(-a), round(c,1) FROM t LIMIT 50", 0},
    {"SELECT date('2024-02-29','+1 year'), time('12:34:56','+90 minutes'), julianday('2000-01-01'),"
     " strftime('%Y-%m-%d %H:%M:%f %w %j', '2023-10-05 14:30:00'), datetime(0,'unixepoch','localtime')", 0},
    {"SELECT json_object('a',1,'b',json_array(1,2,'x')), json_extract('{\"k\":[1,{\"m\":2}]}','$.k[1].m'),"
     " json_valid('{]'), json_group_array(a) FROM t WHERE a<10", 0},
    {"SELECT value FROM json_each('[1,2,[3,4],{\"q\":5}]')", 0},
    {"SELECT CASE WHEN a%2 THEN 'odd' WHEN a%3 THEN 'three' ELSE 'even' END, coalesce(NULL,b), nullif(a,3),"
     " iif(a>5,'big','small'), a LIKE '1%', b GLOB 'name1*', cast(c AS INTEGER), c IS NULL FROM t LIMIT 40", 0},
    {"CREATE VIEW v AS SELECT a, b FROM t WHERE a>100", 0},
    {"SELECT count(*) FROM v", 0},
    {"CREATE TRIGGER tr AFTER UPDATE ON t BEGIN INSERT INTO u(x,y) VALUES (new.a, 'trig'||new.a); END", 0},
    {"UPDATE t SET c=c+1 WHERE a<20", 0},
    {"INSERT INTO u(x,y) VALUES (1,'dup') ON CONFLICT(y) DO UPDATE SET z=z+1", 0},
    {"INSERT INTO u(x,y) VALUES (1,'dup') ON CONFLICT(y) DO UPDATE SET z=z+1", 0},
    {"INSERT OR REPLACE INTO t(a,b) VALUES (1,'replaced')", 0},
    {"DELETE FROM u WHERE y LIKE 'trig%' AND x>10", 0},
    {"BEGIN; SAVEPOINT s1; DELETE FROM u WHERE x>100; ROLLBACK TO s1; RELEASE s1; COMMIT", 0},
    {"SELECT a FROM t EXCEPT SELECT x FROM u INTERSECT SELECT a FROM t UNION SELECT 0", 0},
    {"SELECT * FROM (SELECT a, b FROM t ORDER BY a DESC LIMIT 10) AS s LEFT JOIN u ON s.a=u.x", 0},
    {"SELECT group_concat(b, ';') FROM (SELECT DISTINCT b FROM t)", 0},
    {"CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID", 0},
    {"INSERT INTO w VALUES ('a',1),('b',2.5),('c','three'),('d',x'0102'),('e',NULL)", 0},
    {"SELECT * FROM w WHERE k>'b' ORDER BY v", 0},
    {"ANALYZE", 0},
    {"SELECT * FROM sqlite_stat1", 0},
    {"EXPLAIN QUERY PLAN SELECT * FROM t WHERE b='name3'", 0},
    {"EXPLAIN SELECT * FROM t WHERE a=5", 0},
    {"PRAGMA integrity_check", 0},
    {"PRAGMA table_info(t)", 0},
    {"PRAGMA index_list(t)", 0},
    {"ALTER TABLE u ADD COLUMN extra TEXT DEFAULT 'e'", 0},
    {"ALTER TABLE u RENAME TO u2", 0},
    {"ATTACH ':memory:' AS aux", 0},
    {"CREATE TABLE aux.m(q)", 0},
    {"INSERT INTO aux.m SELECT a FROM t LIMIT 5", 0},
    {"SELECT * FROM aux.m, main.w", 0},
    {"DETACH aux", 0},
    {"SELEC oops", 1},
    {"SELECT * FROM missing_table", 1},
    {"INSERT INTO u2(x,y) VALUES (99999,'badref')", 1},
    {"CREATE TABLE g(id INTEGER PRIMARY KEY, v GENERATED ALWAYS AS (id*2) STORED, w CHECK (w>0))", 0},
    {"INSERT INTO g(id,w) VALUES (1,1),(2,5)", 0},
    {"INSERT INTO g(id,w) VALUES (3,-1)", 1},
    {"SELECT sum(v), total(w), count(DISTINCT w) FROM g", 0},
    {"DROP TRIGGER tr", 0},
    {"DROP VIEW v", 0},
    {"REINDEX", 0},
    {"VACUUM", 0},
    {"SELECT zeroblob(10), randomblob(4) IS NOT NULL, unicode('A'), char(72,105), soundex('Robert')", 1},
    {"SELECT 1/0, 5%0, 9223372036854775807+1, -9223372036854775808-1, 1e308*10, 'abc'<'abd'", 0},
};

static const struct statement orders[] = {
    {"CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, born DATE);", 0},
    {"CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customer(id),"
     " amount REAL, placed TEXT, note TEXT);", 0},
    {"CREATE INDEX orders_customer ON orders(customer);", 0},
    {"CREATE UNIQUE INDEX customer_name ON customer(name);", 0},
    {"INSERT INTO customer(name, city, born) VALUES ('ada', 'london', '1815-12-10'),"
     " ('grace', 'new york', '1906-12-09'), ('edsger', 'rotterdam', '1930-05-11'),"
     " ('barbara', 'new york', '1939-11-03'), ('donald', 'milwaukee', '1938-01-10');", 0},
    {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
     " INSERT INTO orders(customer, amount, placed, note)"
     " SELECT 1 + i % 5, (i * 37) % 101 + 0.25, date('2024-01-01', '+' || i || ' days'),"
     " CASE WHEN i % 7 = 0 THEN 'rush' ELSE NULL END FROM n;", 0},
    {"SELECT c.name, count(*), sum(o.amount), avg(o.amount) FROM customer c JOIN orders o"
     " ON o.customer = c.id GROUP BY c.id HAVING count(*) > 10 ORDER BY 3 DESC;", 0},
    {"SELECT name FROM customer WHERE city LIKE 'new%' ORDER BY born;", 0},
    {"CREATE VIEW big AS SELECT * FROM orders WHERE amount > 90;", 0},
    {"SELECT count(*), min(placed), max(placed) FROM big;", 0},
    {"CREATE TABLE audit(at INTEGER, what TEXT);", 0},
    {"CREATE TRIGGER orders_log AFTER UPDATE ON orders BEGIN"
     " INSERT INTO audit VALUES (new.id, 'amount ' || old.amount || ' -> ' || new.amount); END;", 0},
    {"BEGIN; UPDATE orders SET amount = amount * 1.1 WHERE note = 'rush'; COMMIT;", 0},
    {"SELECT count(*) FROM audit;", 0},
    {"SELECT customer, amount, rank() OVER (PARTITION BY customer ORDER BY amount DESC) AS r"
     " FROM orders WHERE id < 40;", 0},
    {"SELECT upper(name), length(city), substr(born, 1, 4), replace(city, ' ', '_') FROM customer;", 0},
    {"SELECT strftime('%Y-%m', placed) AS month, count(*) FROM orders GROUP BY month LIMIT 5;", 0},
    {"SELECT json_object('name', name, 'city', city) FROM customer;", 0},
    {"SELECT * FROM orders WHERE customer IN (SELECT id FROM customer WHERE city = 'new york') LIMIT 3;", 0},
    {"DELETE FROM orders WHERE amount < 5;", 0},
    {"SELECT typeof(amount), count(*) FROM orders GROUP BY 1;", 0},
    {"SAVEPOINT a; INSERT INTO customer(name) VALUES ('alan'); ROLLBACK TO a; RELEASE a;", 0},
    {"SELECT group_concat(name, ', ') FROM (SELECT name FROM customer ORDER BY name);", 0},
};

/* Prepared statements with bound values of every type, and their rows read
   back. */
static void bound_statements(sqlite3 *db)
{
    sqlite3_stmt *st;
    if (sqlite3_prepare_v2(db, "INSERT INTO w VALUES (?1, ?2)", -1, &st, NULL) == SQLITE_OK) {
        for (int i = 0; i < 50; i++) {
            char key[32];
            snprintf(key, sizeof key, "key%03d", i);
            sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
            switch (i % 4) {
            case 0: sqlite3_bind_int64(st, 2, i * 1000003LL); break;
            case 1: sqlite3_bind_double(st, 2, i / 7.0); break;
            case 2: sqlite3_bind_blob(st, 2, key, 3, SQLITE_TRANSIENT); break;
            default: sqlite3_bind_null(st, 2); break;
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    if (sqlite3_prepare_v2(db, "SELECT k, v, typeof(v) FROM w ORDER BY k", -1, &st, NULL) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows += sqlite3_column_bytes(st, 0);
            if (sqlite3_column_type(st, 1) == SQLITE_FLOAT) rows += (int)sqlite3_column_double(st, 1);
        }
        sqlite3_finalize(st);
    }
}

struct workload {
    const char *name;
    const struct statement *fixed;
    size_t size;
    int tally; /* 1: rows read and counted, bound statements, the totals written */
};

static const struct workload workloads[] = {
    {"features", features, sizeof features / sizeof features[0], 1},
    {"orders", orders, sizeof orders / sizeof orders[0], 0},
};

int main(int argc, char **argv)
{
    const struct workload *w = NULL;
    for (size_t i = 0; argc > 1 && i < sizeof workloads / sizeof workloads[0]; i++)
        if (strcmp(argv[1], workloads[i].name) == 0)
            w = &workloads[i];
    if (w == NULL) {
        fprintf(stderr, "usage: driver features|orders [--database PATH] [STATEMENT...]\n");
        return 2;
    }
    const char *path = ":memory:";
    int first = 2;
    if (argc > 3 && strcmp(argv[2], "--database") == 0) {
        path = argv[3];
        first = 4;
    }
    sqlite3 *db;
    if (sqlite3_open(path, &db) != SQLITE_OK) {
        fprintf(stderr, "driver: cannot open %s\n", path);
        return 2;
    }
    sqlite3_callback callback = w->tally ? count_row : NULL;
    int status = 0;
    for (size_t i = 0; i < w->size; i++)
        if (run(db, w->fixed[i].sql, callback, w->fixed[i].fails) == w->fixed[i].fails) {
            if (w->fixed[i].fails)
                fprintf(stderr, "driver: %s: succeeded, but should fail\n", w->fixed[i].sql);
            status = 2;
        }
    if (w->tally)
        bound_statements(db);
    for (int i = first; i < argc; i++)
        if (!run(db, argv[i], callback, 0) && status == 0)
            status = 1;
    if (w->tally)
        printf("%d rows, %d changes\n", rows, sqlite3_total_changes(db));
    sqlite3_close(db);
    return status;
}
