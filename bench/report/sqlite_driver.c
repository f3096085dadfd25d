/* A small driver for the SQLite amalgamation, for the sbweigh-report
   benchmark (bench/report/run): opens an in-memory database, runs a fixed,
   varied set of statements (tables, indexes, joins, grouping, views,
   triggers, common table expressions, window functions, transactions,
   string, date and JSON functions), then every statement given on the
   command line. Exit status 1 when a statement given on the command line
   fails, 2 when the fixed set fails. */
#include <stdio.h>
#include <stdlib.h>

#include "sqlite3.h"

/* Statements run in order on one database, and later ones rely on earlier ones: orders references
   customer, the view and trigger need their tables, and the UPDATE fires orders_log, so audit gets
   one row per 'rush' order. The recursive insert makes 400 orders spread over the five customers
   by 1 + i % 5 (i = 5 gives customer 1), with every seventh one marked 'rush'. The savepoint's
   insert is rolled back, so customer keeps five rows. */
static const char *const fixed_sql[] = {
    "CREATE TABLE customer(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, born DATE);",
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customer(id),"
    " amount REAL, placed TEXT, note TEXT);",
    "CREATE INDEX orders_customer ON orders(customer);",
    "CREATE UNIQUE INDEX customer_name ON customer(name);",
    "INSERT INTO customer(name, city, born) VALUES ('ada', 'london', '1815-12-10'),"
    " ('grace', 'new york', '1906-12-09'), ('edsger', 'rotterdam', '1930-05-11'),"
    " ('barbara', 'new york', '1939-11-03'), ('donald', 'milwaukee', '1938-01-10');",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
    " INSERT INTO orders(customer, amount, placed, note)"
    " SELECT 1 + i % 5, (i * 37) % 101 + 0.25, date('2024-01-01', '+' || i || ' days'),"
    " CASE WHEN i % 7 = 0 THEN 'rush' ELSE NULL END FROM n;",
    "SELECT c.name, count(*), sum(o.amount), avg(o.amount) FROM customer c JOIN orders o"
    " ON o.customer = c.id GROUP BY c.id HAVING count(*) > 10 ORDER BY 3 DESC;",
    "SELECT name FROM customer WHERE city LIKE 'new%' ORDER BY born;",
    "CREATE VIEW big AS SELECT * FROM orders WHERE amount > 90;",
    "SELECT count(*), min(placed), max(placed) FROM big;",
    "CREATE TABLE audit(at INTEGER, what TEXT);",
    "CREATE TRIGGER orders_log AFTER UPDATE ON orders BEGIN"
    " INSERT INTO audit VALUES (new.id, 'amount ' || old.amount || ' -> ' || new.amount); END;",
    "BEGIN; UPDATE orders SET amount = amount * 1.1 WHERE note = 'rush'; COMMIT;",
    "SELECT count(*) FROM audit;",
    "SELECT customer, amount, rank() OVER (PARTITION BY customer ORDER BY amount DESC) AS r"
    " FROM orders WHERE id < 40;",
    "SELECT upper(name), length(city), substr(born, 1, 4), replace(city, ' ', '_') FROM customer;",
    "SELECT strftime('%Y-%m', placed) AS month, count(*) FROM orders GROUP BY month LIMIT 5;",
    "SELECT json_object('name', name, 'city', city) FROM customer;",
    "SELECT * FROM orders WHERE customer IN (SELECT id FROM customer WHERE city = 'new york') LIMIT 3;",
    "DELETE FROM orders WHERE amount < 5;",
    "SELECT typeof(amount), count(*) FROM orders GROUP BY 1;",
    "SAVEPOINT a; INSERT INTO customer(name) VALUES ('alan'); ROLLBACK TO a; RELEASE a;",
    "SELECT group_concat(name, ', ') FROM (SELECT name FROM customer ORDER BY name);",
};

/* Returns 1 on success and 0 on failure, after printing the statement and SQLite's message, or
   "failed" when there is none, to standard error. */
static int run(sqlite3 *db, const char *sql)
{
    char *error = NULL;
    /* No row callback is given, so SELECT results are computed but never printed. One string may
       hold several statements, as the BEGIN ... COMMIT and SAVEPOINT entries do. */
    if (sqlite3_exec(db, sql, NULL, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "sqlite_driver: %s: %s\n", sql, error ? error : "failed");
        /* sqlite3_free does nothing when given NULL, so this is also fine when no message was set. */
        sqlite3_free(error);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    sqlite3 *db;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        fprintf(stderr, "sqlite_driver: cannot open a database\n");
        return 2;
    }
    /* The fixed set stops at its first failing statement, closes the database and exits with 2. */
    for (size_t i = 0; i < sizeof fixed_sql / sizeof fixed_sql[0]; i++)
        if (!run(db, fixed_sql[i])) {
            sqlite3_close(db);
            return 2;
        }
    int status = 0;
    /* Every command-line statement runs even after one fails. They share the same database, so
       they can query the fixed set's tables, and status stays 1 once any has failed. */
    for (int i = 1; i < argc; i++)
        if (!run(db, argv[i]))
            status = 1;
    sqlite3_close(db);
    return status;
}
