-- The database side of sync, schema version 3: tables and functions in the schema "norvane".
-- Every row belongs to one account, an ordinary login role; row security is forced on every
-- table and keyed by session_user, so even these functions, which run as the schema's owner,
-- see and change the caller's rows only. The owner of the database may be the one account
-- (it needs no other right); further login roles are members of "norvane_client", which gets
-- EXECUTE on the functions and nothing else. Rows hold opaque ids, sizes, times and sealed
-- bytes: never a name, a title or a text.
--
-- Errors the client maps to its codes carry their own SQLSTATEs (class "NV"):
--   NV009 no account for this role     NV011 unknown item           NV012 invalid arguments
--   NV017 asset changed or incomplete   NV021 change token expired   NV025 quota exceeded
--   NV026 zone not found                NV027 limit exceeded         NV028 zone deleted by the user
-- Per-item results of modify use the same numbers in their "code" column (0 for success).

BEGIN;
SET LOCAL client_min_messages = warning;

CREATE SCHEMA IF NOT EXISTS norvane;
REVOKE ALL ON SCHEMA norvane FROM PUBLIC;

CREATE TABLE IF NOT EXISTS norvane.schema_version (
    version integer NOT NULL
);
INSERT INTO norvane.schema_version (version)
SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM norvane.schema_version);
-- Version 2: deletions carry a sealed proof, notices go to a channel named by the computers.
-- Version 3: a computer reads the room its account has left (norvane.room()).
UPDATE norvane.schema_version SET version = 3 WHERE version < 3;

-- One row: the identity of this server in account identities.
CREATE TABLE IF NOT EXISTS norvane.server (
    id uuid NOT NULL DEFAULT gen_random_uuid()
);
INSERT INTO norvane.server (id)
SELECT gen_random_uuid() WHERE NOT EXISTS (SELECT 1 FROM norvane.server);

CREATE TABLE IF NOT EXISTS norvane.accounts (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    role name NOT NULL UNIQUE,
    created timestamptz NOT NULL DEFAULT now(),
    quota_bytes bigint,                      -- none: no limit
    used_bytes bigint NOT NULL DEFAULT 0,
    db_seq bigint NOT NULL DEFAULT 0         -- the database change feed's sequence
);

-- The root key wrapped under the passphrase; append-only, no key is ever deleted.
CREATE TABLE IF NOT EXISTS norvane.keyring (
    account bigint NOT NULL REFERENCES norvane.accounts ON DELETE CASCADE,
    epoch integer NOT NULL,
    wrapped bytea NOT NULL,
    params bytea NOT NULL,                   -- salt and scrypt parameters, as the client wrote them
    created timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account, epoch)
);

CREATE TABLE IF NOT EXISTS norvane.zones (
    account bigint NOT NULL REFERENCES norvane.accounts ON DELETE CASCADE,
    zone bytea NOT NULL,
    seq bigint NOT NULL DEFAULT 0,           -- the last change of the zone
    floor bigint NOT NULL DEFAULT 0,         -- tokens below it were compacted away
    deleted boolean NOT NULL DEFAULT false,  -- deleted by the user, rows kept until purged
    PRIMARY KEY (account, zone)
);

CREATE TABLE IF NOT EXISTS norvane.database_changes (
    account bigint NOT NULL REFERENCES norvane.accounts ON DELETE CASCADE,
    seq bigint NOT NULL,
    zone bytea NOT NULL,
    kind text NOT NULL CHECK (kind IN ('save', 'delete', 'purge')),
    PRIMARY KEY (account, seq)
);

-- A deletion is a tombstone: a row without payload that keeps its place in the feed, with the
-- sealed proof of the computer that deleted it (older builds wrote none).
-- Each query on the records has one index it can use, whatever the planner knows of the table:
-- a record looked up by id names its zone, id and account, the whole primary key and nothing of
-- the feed's index; the feed names its key and seq, and the primary key does not start with the
-- account that row security adds to every query. (Indexes that shared a prefix tied while the
-- table had no statistics yet, as at a new account's first upload, and the planner could take
-- the one that reads a whole zone for every record.) The feed's key is one column rather than an
-- expression: row security lets only leakproof operators, such as bytea's equality, reach an
-- index.
CREATE TABLE IF NOT EXISTS norvane.records (
    account bigint NOT NULL,
    zone bytea NOT NULL,
    rid bytea NOT NULL,
    seq bigint NOT NULL,
    created timestamptz NOT NULL,
    modified timestamptz NOT NULL,
    modified_by text NOT NULL,
    payload bytea,
    feed bytea NOT NULL GENERATED ALWAYS AS (int8send(account) || zone) STORED,
    PRIMARY KEY (zone, rid, account),
    FOREIGN KEY (account, zone) REFERENCES norvane.zones ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS records_feed ON norvane.records (feed, seq);
ALTER TABLE norvane.records ADD COLUMN IF NOT EXISTS proof bytea;
-- Sealed bytes do not compress: stored as they are, without a compression attempt for each row.
ALTER TABLE norvane.records ALTER COLUMN payload SET STORAGE EXTERNAL;
ALTER TABLE norvane.records ALTER COLUMN proof SET STORAGE EXTERNAL;

-- Writes already committed, so that a retry after a lost answer is told it succeeded.
CREATE TABLE IF NOT EXISTS norvane.operations (
    account bigint NOT NULL REFERENCES norvane.accounts ON DELETE CASCADE,
    op uuid NOT NULL,
    seq bigint NOT NULL,
    created timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account, op)
);

-- Files, content-addressed by the id the client derives from them, in chunks.
CREATE TABLE IF NOT EXISTS norvane.assets (
    account bigint NOT NULL REFERENCES norvane.accounts ON DELETE CASCADE,
    asset bytea NOT NULL,
    size bigint NOT NULL,
    chunks integer NOT NULL,
    complete boolean NOT NULL DEFAULT false,
    PRIMARY KEY (account, asset)
);
CREATE TABLE IF NOT EXISTS norvane.asset_chunks (
    account bigint NOT NULL,
    asset bytea NOT NULL,
    idx integer NOT NULL,
    data bytea NOT NULL,
    PRIMARY KEY (account, asset, idx),
    FOREIGN KEY (account, asset) REFERENCES norvane.assets ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS norvane.subscriptions (
    account bigint NOT NULL REFERENCES norvane.accounts ON DELETE CASCADE,
    id text NOT NULL,
    zone bytea NOT NULL,
    PRIMARY KEY (account, id)
);
-- The channel the zone's notices go to, named by the account's computers from their shared key:
-- a role that cannot read the row cannot listen on it, nor send notices to it.
ALTER TABLE norvane.subscriptions ADD COLUMN IF NOT EXISTS channel text;

-- The caller's account, by the role it logged in as (SET ROLE changes nothing here).
CREATE OR REPLACE FUNCTION norvane.current_account() RETURNS bigint
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT id FROM norvane.accounts WHERE role = session_user $$;

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['keyring', 'zones', 'database_changes', 'records', 'operations', 'assets',
                             'asset_chunks', 'subscriptions'] LOOP
        EXECUTE format('ALTER TABLE norvane.%I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('ALTER TABLE norvane.%I FORCE ROW LEVEL SECURITY', t);
        EXECUTE format('DROP POLICY IF EXISTS own_rows ON norvane.%I', t);
        -- The account as a sub-select is found once per statement, not once per row: a batch
        -- writes hundreds of rows, each call of the function a switch of user and search path.
        EXECUTE format('CREATE POLICY own_rows ON norvane.%I USING (account = (SELECT norvane.current_account()))'
                       ' WITH CHECK (account = (SELECT norvane.current_account()))', t);
        EXECUTE format('REVOKE ALL ON norvane.%I FROM PUBLIC', t);
    END LOOP;
END
$$;
ALTER TABLE norvane.accounts ENABLE ROW LEVEL SECURITY;
ALTER TABLE norvane.accounts FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS own_row ON norvane.accounts;
CREATE POLICY own_row ON norvane.accounts USING (role = session_user) WITH CHECK (role = session_user);
REVOKE ALL ON norvane.accounts, norvane.schema_version, norvane.server FROM PUBLIC;

-- The account or an error: every client function starts here.
CREATE OR REPLACE FUNCTION norvane.account() RETURNS bigint
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.current_account();
BEGIN
    IF a IS NULL THEN
        RAISE EXCEPTION 'no account for this role' USING ERRCODE = 'NV009';
    END IF;
    RETURN a;
END
$$;

-- Status 1 with the identity "server/account/epoch" when the role has an account, else 3.
CREATE OR REPLACE FUNCTION norvane.hello(OUT status integer, OUT identity text, OUT schema_version integer)
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.current_account();
BEGIN
    SELECT version INTO schema_version FROM norvane.schema_version;
    IF a IS NULL THEN
        status := 3;
        RETURN;
    END IF;
    status := 1;
    SELECT (SELECT id::text FROM norvane.server) || '/' || a::text || '/'
           || coalesce((SELECT max(epoch) FROM norvane.keyring WHERE account = a), 0)::text
      INTO identity;
END
$$;

-- The caller's quota (none: no limit) and the bytes its rows and files take: a computer that
-- holds files back for want of room sends them again only once they fit.
CREATE OR REPLACE FUNCTION norvane.room(OUT quota_bytes bigint, OUT used_bytes bigint)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT ac.quota_bytes, ac.used_bytes FROM norvane.accounts ac WHERE ac.id = norvane.account() $$;

-- Makes the caller's account when it has none; true when it made it.
CREATE OR REPLACE FUNCTION norvane.create_account() RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF norvane.current_account() IS NOT NULL THEN
        RETURN false;
    END IF;
    INSERT INTO norvane.accounts (role) VALUES (session_user);
    RETURN true;
END
$$;

CREATE OR REPLACE FUNCTION norvane.keyring() RETURNS TABLE (epoch integer, wrapped bytea, params bytea)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT k.epoch, k.wrapped, k.params FROM norvane.keyring k WHERE k.account = norvane.account() ORDER BY k.epoch $$;

-- Appends the next epoch; false when another computer took it first.
CREATE OR REPLACE FUNCTION norvane.add_key(new_epoch integer, new_wrapped bytea, new_params bytea) RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
BEGIN
    INSERT INTO norvane.keyring (account, epoch, wrapped, params) VALUES (a, new_epoch, new_wrapped, new_params)
        ON CONFLICT DO NOTHING;
    RETURN FOUND;
END
$$;

CREATE OR REPLACE FUNCTION norvane.list_zones() RETURNS TABLE (zone bytea, seq bigint)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT z.zone, z.seq FROM norvane.zones z WHERE z.account = norvane.account() AND NOT z.deleted ORDER BY z.zone $$;

CREATE OR REPLACE FUNCTION norvane.note_database_change(a bigint, z bytea, k text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    s bigint;
BEGIN
    UPDATE norvane.accounts SET db_seq = db_seq + 1 WHERE id = a RETURNING db_seq INTO s;
    INSERT INTO norvane.database_changes (account, seq, zone, kind) VALUES (a, s, z, k);
END
$$;

-- Creates the zone, or brings back one the user deleted (its rows were purged or stay).
CREATE OR REPLACE FUNCTION norvane.save_zone(z bytea) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
BEGIN
    IF length(z) = 0 OR length(z) > 64 THEN
        RAISE EXCEPTION 'invalid zone' USING ERRCODE = 'NV012';
    END IF;
    INSERT INTO norvane.zones (account, zone) VALUES (a, z)
        ON CONFLICT (account, zone) DO UPDATE SET deleted = false WHERE norvane.zones.deleted;
    IF FOUND THEN
        PERFORM norvane.note_database_change(a, z, 'save');
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION norvane.delete_zone(z bytea) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
BEGIN
    UPDATE norvane.zones SET deleted = true WHERE account = a AND zone = z AND NOT deleted;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'zone not found' USING ERRCODE = 'NV026';
    END IF;
    PERFORM norvane.note_database_change(a, z, 'delete');
END
$$;

CREATE OR REPLACE FUNCTION norvane.database_changes(token bigint)
    RETURNS TABLE (seq bigint, zone bytea, kind text)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT c.seq, c.zone, c.kind FROM norvane.database_changes c
     WHERE c.account = norvane.account() AND c.seq > token ORDER BY c.seq
$$;

-- The zone for reading or writing: 26 when it never existed, 28 when the user deleted it.
CREATE OR REPLACE FUNCTION norvane.live_zone(a bigint, z bytea, lock boolean) RETURNS norvane.zones
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    found_zone norvane.zones;
BEGIN
    IF lock THEN
        SELECT * INTO found_zone FROM norvane.zones WHERE account = a AND zone = z FOR UPDATE;
    ELSE
        SELECT * INTO found_zone FROM norvane.zones WHERE account = a AND zone = z;
    END IF;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'zone not found' USING ERRCODE = 'NV026';
    END IF;
    IF found_zone.deleted THEN
        RAISE EXCEPTION 'zone deleted by the user' USING ERRCODE = 'NV028';
    END IF;
    RETURN found_zone;
END
$$;

-- One page of the zone's feed after the token, in seq order; tombstones have no payload, and
-- their proof when they have one.
DROP FUNCTION IF EXISTS norvane.zone_changes(bytea, bigint, integer);
CREATE FUNCTION norvane.zone_changes(z bytea, token bigint, page integer)
    RETURNS TABLE (rid bytea, seq bigint, created timestamptz, modified timestamptz, modified_by text,
                   payload bytea, zone_seq bigint, proof bytea)
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
    zr norvane.zones := norvane.live_zone(a, z, false);
BEGIN
    IF token < zr.floor AND token <> 0 THEN
        RAISE EXCEPTION 'change token expired' USING ERRCODE = 'NV021';
    END IF;
    IF page IS NULL OR page < 1 OR page > 1000 THEN
        RAISE EXCEPTION 'invalid page' USING ERRCODE = 'NV012';
    END IF;
    RETURN QUERY
        SELECT r.rid, r.seq, r.created, r.modified, r.modified_by, r.payload, zr.seq, r.proof
          FROM norvane.records r
         WHERE r.feed = int8send(a) || z AND r.seq > token
         ORDER BY r.seq
         LIMIT page;
END
$$;

DROP FUNCTION IF EXISTS norvane.fetch_row(bytea, bytea);
CREATE FUNCTION norvane.fetch_row(z bytea, r bytea)
    RETURNS TABLE (rid bytea, seq bigint, created timestamptz, modified timestamptz, modified_by text, payload bytea,
                   proof bytea)
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
    zr norvane.zones := norvane.live_zone(a, z, false);
BEGIN
    RETURN QUERY
        SELECT x.rid, x.seq, x.created, x.modified, x.modified_by, x.payload, x.proof
          FROM norvane.records x WHERE x.account = a AND x.zone = zr.zone AND x.rid = r;
END
$$;

-- Saves and deletes in one zone, serialised by the zone's row lock; every successful write takes
-- the zone's next seq, which is its change tag. Per item: tags (0: the caller holds none), an
-- operation id that recognises a retry, and for saves the sealed payload. One result row per
-- item, saves first: code 0 with the new seq; 14 with the server's row (a stale tag, or no tag
-- over a live record); 11 for a tag over a tombstone or a deletion of an unknown record; 25 when
-- the account's quota would be exceeded. A record named twice in one call is 12 for the call.
-- A deletion keeps its sealed proof in the tombstone. The items are judged and written a set at
-- a time, each row reached by its key: statements per item cost more than the writes themselves.
CREATE OR REPLACE FUNCTION norvane.modify(z bytea, device text,
        save_rids bytea[], save_tags bigint[], save_ops uuid[], save_payloads bytea[],
        delete_rids bytea[], delete_tags bigint[], delete_ops uuid[], delete_proofs bytea[])
    RETURNS TABLE (rid bytea, code integer, seq bigint, created timestamptz, modified timestamptz,
                   modified_by text, payload bytea)
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    -- A plan made for the call's own values would copy the MB of payloads into it, once for
    -- every statement that names them.
    SET plan_cache_mode = force_generic_plan
AS $$
DECLARE
    a bigint := norvane.account();
    zr norvane.zones;
    n_saves integer := coalesce(cardinality(save_rids), 0);
    n_deletes integer := coalesce(cardinality(delete_rids), 0);
    n integer := n_saves + n_deletes;
    -- Per item, saves first: its code (-1 a retry already committed, none while undecided), the
    -- bytes it adds to the account and its seq.
    codes integer[];
    deltas bigint[];
    seqs bigint[];
    -- Per item, as the rows stood: whether the record has a row (a tombstone included), and the
    -- creation time of a live one.
    had_rows boolean[];
    kept_created timestamptz[];
    to_update integer;
    updated integer;
    next_seq bigint;
    quota bigint;
    used bigint;
    k integer;
BEGIN
    IF n > 200 OR coalesce(octet_length(device), 0) > 64 THEN
        RAISE EXCEPTION 'too many items' USING ERRCODE = 'NV027';
    END IF;
    IF coalesce(cardinality(save_tags), 0) <> n_saves OR coalesce(cardinality(save_ops), 0) <> n_saves
       OR coalesce(cardinality(save_payloads), 0) <> n_saves
       OR coalesce(cardinality(delete_tags), 0) <> n_deletes OR coalesce(cardinality(delete_ops), 0) <> n_deletes
       OR (delete_proofs IS NOT NULL AND cardinality(delete_proofs) <> n_deletes) THEN
        RAISE EXCEPTION 'arrays of different lengths' USING ERRCODE = 'NV012';
    END IF;
    IF (SELECT count(DISTINCT v) FROM unnest(save_rids || delete_rids) AS v) <> n THEN
        RAISE EXCEPTION 'the same record twice' USING ERRCODE = 'NV012';
    END IF;
    zr := norvane.live_zone(a, z, true);
    IF n = 0 THEN
        RETURN;
    END IF;
    next_seq := zr.seq;
    SELECT ac.quota_bytes, ac.used_bytes INTO quota, used FROM norvane.accounts ac WHERE ac.id = a FOR UPDATE;

    -- Every item against the rows as they stand.
    SELECT array_agg(CASE
                WHEN o.seq IS NOT NULL THEN -1
                WHEN it.is_save AND x.payload IS NOT NULL AND x.seq <> it.item_tag THEN 14
                WHEN it.is_save AND it.item_tag <> 0 AND x.payload IS NULL THEN 11
                WHEN NOT it.is_save AND x.payload IS NULL THEN 11
                WHEN NOT it.is_save AND it.item_tag <> 0 AND it.item_tag <> x.seq THEN 14
            END ORDER BY it.ord),
           array_agg(coalesce(octet_length(it.item_payload), 0) - coalesce(octet_length(x.payload), 0) ORDER BY it.ord),
           array_agg(o.seq ORDER BY it.ord),
           array_agg(x.seq IS NOT NULL ORDER BY it.ord),
           array_agg(CASE WHEN x.payload IS NOT NULL THEN x.created END ORDER BY it.ord)
      INTO codes, deltas, seqs, had_rows, kept_created
      FROM (SELECT s.ord, true AS is_save, s.item_rid, coalesce(s.item_tag, 0) AS item_tag, s.item_op, s.item_payload
              FROM unnest(save_rids, save_tags, save_ops, save_payloads) WITH ORDINALITY
                   AS s(item_rid, item_tag, item_op, item_payload, ord)
            UNION ALL
            SELECT n_saves + d.ord, false, d.item_rid, coalesce(d.item_tag, 0), d.item_op, NULL
              FROM unnest(delete_rids, delete_tags, delete_ops) WITH ORDINALITY AS d(item_rid, item_tag, item_op, ord)
           ) AS it
      LEFT JOIN LATERAL (SELECT p.seq FROM norvane.operations p WHERE p.account = a AND p.op = it.item_op LIMIT 1) AS o
             ON true
      LEFT JOIN LATERAL (SELECT r.seq, r.payload, r.created FROM norvane.records r
                          WHERE r.account = a AND r.zone = z AND r.rid = it.item_rid LIMIT 1) AS x ON true;

    -- The quota in item order: a refused save adds nothing, so a later smaller one may still fit.
    FOR k IN 1 .. n LOOP
        CONTINUE WHEN codes[k] IS NOT NULL;
        IF k <= n_saves AND quota IS NOT NULL AND deltas[k] > 0 AND used + deltas[k] > quota THEN
            codes[k] := 25;
            CONTINUE;
        END IF;
        used := used + deltas[k];
        next_seq := next_seq + 1;
        codes[k] := 0;
        seqs[k] := next_seq;
    END LOOP;

    IF next_seq <> zr.seq THEN
        -- The zone's lock keeps every other writer of its records out until the commit, so the
        -- rows judged above are the rows there: records without one are inserted outright (no
        -- speculative insertion per row), the others updated, and a count that differs from the
        -- judgement fails the whole call rather than report a write that was not made.
        INSERT INTO norvane.records (account, zone, rid, seq, created, modified, modified_by, payload)
        SELECT a, z, w.item_rid, w.item_seq, now(), now(), device, w.item_payload
          FROM unnest(save_rids, save_payloads, codes[1:n_saves], seqs[1:n_saves], had_rows[1:n_saves])
               AS w(item_rid, item_payload, item_code, item_seq, item_had_row)
         WHERE w.item_code = 0 AND NOT w.item_had_row;
        SELECT count(*) INTO to_update
          FROM unnest(codes[1:n_saves], had_rows[1:n_saves]) AS w(item_code, item_had_row)
         WHERE w.item_code = 0 AND w.item_had_row;
        IF to_update > 0 THEN
            UPDATE norvane.records x
               SET seq = seqs[array_position(save_rids, x.rid)], modified = now(), modified_by = device,
                   payload = save_payloads[array_position(save_rids, x.rid)], proof = NULL,
                   created = CASE WHEN x.payload IS NULL THEN now() ELSE x.created END
             WHERE x.account = a AND x.zone = z
               AND x.rid = ANY (ARRAY(SELECT w.item_rid FROM unnest(save_rids, codes[1:n_saves], had_rows[1:n_saves])
                                                     AS w(item_rid, item_code, item_had_row)
                                     WHERE w.item_code = 0 AND w.item_had_row));
            GET DIAGNOSTICS updated = ROW_COUNT;
            IF updated <> to_update THEN
                RAISE EXCEPTION 'records changed while being written' USING ERRCODE = '40001';
            END IF;
        END IF;
        IF n_deletes > 0 THEN
            -- By key, not joined: a join may be planned as a scan of the whole zone.
            UPDATE norvane.records x
               SET seq = seqs[n_saves + array_position(delete_rids, x.rid)], modified = now(), modified_by = device,
                   payload = NULL, proof = delete_proofs[array_position(delete_rids, x.rid)]
             WHERE x.account = a AND x.zone = z
               AND x.rid = ANY (ARRAY(SELECT w.item_rid FROM unnest(delete_rids, codes[n_saves + 1:n])
                                                     AS w(item_rid, item_code) WHERE w.item_code = 0));
            GET DIAGNOSTICS updated = ROW_COUNT;
            IF updated <> (SELECT count(*) FROM unnest(codes[n_saves + 1:n]) AS w(item_code) WHERE w.item_code = 0) THEN
                RAISE EXCEPTION 'records changed while being written' USING ERRCODE = '40001';
            END IF;
        END IF;
        INSERT INTO norvane.operations (account, op, seq)
        SELECT a, w.item_op, w.item_seq
          FROM unnest(save_ops || delete_ops, codes, seqs) AS w(item_op, item_code, item_seq)
         WHERE w.item_code = 0;
        UPDATE norvane.zones zo SET seq = next_seq WHERE zo.account = a AND zo.zone = z;
        UPDATE norvane.accounts ac SET used_bytes = greatest(used, 0) WHERE ac.id = a;
        -- Only to the channels the account's computers named: the change's seq and the device
        -- that made it, so that a computer drops its own and those it has fetched already.
        PERFORM pg_notify(s.channel, next_seq::text || ':' || device)
           FROM norvane.subscriptions s WHERE s.account = a AND s.zone = z AND s.channel IS NOT NULL;
    END IF;

    -- What each item met: the server's row for 14; for a write of this call its own times, known
    -- without reading it back; for a save that had committed before, the row as it is.
    RETURN QUERY
        SELECT it.item_rid,
               greatest(it.item_code, 0),
               CASE WHEN it.item_code = 14 THEN x.seq ELSE it.item_seq END,
               CASE WHEN it.item_code = 14 OR (it.is_save AND it.item_code = -1) THEN x.created
                    WHEN it.is_save AND it.item_code = 0 THEN coalesce(it.item_kept_created, now()) END,
               CASE WHEN it.item_code = 14 OR (it.is_save AND it.item_code = -1) THEN x.modified
                    WHEN it.item_code = 0 THEN now() END,
               CASE WHEN it.item_code = 14 OR (it.is_save AND it.item_code = -1) THEN x.modified_by
                    WHEN it.item_code = 0 THEN device END,
               CASE WHEN it.item_code = 14 THEN x.payload END
          FROM (SELECT s.item_rid, s.ord <= n_saves AS is_save, s.item_code, s.item_seq, s.item_kept_created, s.ord
                  FROM unnest(save_rids || delete_rids, codes, seqs, kept_created) WITH ORDINALITY
                       AS s(item_rid, item_code, item_seq, item_kept_created, ord)) AS it
          LEFT JOIN LATERAL (SELECT r.seq, r.created, r.modified, r.modified_by, r.payload FROM norvane.records r
                              WHERE (it.item_code = 14 OR (it.is_save AND it.item_code = -1))
                                AND r.account = a AND r.zone = z AND r.rid = it.item_rid LIMIT 1) AS x ON true
         ORDER BY it.ord;
END
$$;

-- The call of builds before version 2: deletions without a proof.
CREATE OR REPLACE FUNCTION norvane.modify(z bytea, device text,
        save_rids bytea[], save_tags bigint[], save_ops uuid[], save_payloads bytea[],
        delete_rids bytea[], delete_tags bigint[], delete_ops uuid[])
    RETURNS TABLE (rid bytea, code integer, seq bigint, created timestamptz, modified timestamptz,
                   modified_by text, payload bytea)
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT * FROM norvane.modify(z, device, save_rids, save_tags, save_ops, save_payloads,
                                 delete_rids, delete_tags, delete_ops, NULL::bytea[])
$$;

-- Assets: which of these the server lacks or holds incomplete.
CREATE OR REPLACE FUNCTION norvane.assets_missing(ids bytea[]) RETURNS TABLE (asset bytea)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT i FROM unnest(ids) AS i
     WHERE NOT EXISTS (SELECT 1 FROM norvane.assets s WHERE s.account = norvane.account() AND s.asset = i AND s.complete)
$$;

-- The chunks the server already holds of an incomplete asset, so an upload resumes.
CREATE OR REPLACE FUNCTION norvane.asset_chunks_present(id bytea) RETURNS TABLE (idx integer)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT c.idx FROM norvane.asset_chunks c WHERE c.account = norvane.account() AND c.asset = id ORDER BY c.idx $$;

CREATE OR REPLACE FUNCTION norvane.put_asset_chunk(id bytea, total_size bigint, total_chunks integer, i integer,
        chunk bytea) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
    s norvane.assets;
    quota bigint;
    used bigint;
    delta bigint;
BEGIN
    IF total_chunks < 1 OR i < 0 OR i >= total_chunks OR octet_length(chunk) > 4194304 + 64 THEN
        RAISE EXCEPTION 'invalid chunk' USING ERRCODE = 'NV012';
    END IF;
    INSERT INTO norvane.assets (account, asset, size, chunks) VALUES (a, id, total_size, total_chunks)
        ON CONFLICT DO NOTHING;
    SELECT * INTO s FROM norvane.assets WHERE account = a AND asset = id;
    IF s.size <> total_size OR s.chunks <> total_chunks THEN
        RAISE EXCEPTION 'asset changed' USING ERRCODE = 'NV017';
    END IF;
    IF s.complete THEN
        RETURN;
    END IF;
    -- Files count against the quota as records do, chunk by chunk as they arrive.
    SELECT ac.quota_bytes, ac.used_bytes INTO quota, used FROM norvane.accounts ac WHERE ac.id = a FOR UPDATE;
    delta := octet_length(chunk)
             - coalesce((SELECT octet_length(c.data) FROM norvane.asset_chunks c
                          WHERE c.account = a AND c.asset = id AND c.idx = i), 0);
    IF quota IS NOT NULL AND delta > 0 AND used + delta > quota THEN
        RAISE EXCEPTION 'quota exceeded' USING ERRCODE = 'NV025';
    END IF;
    INSERT INTO norvane.asset_chunks (account, asset, idx, data) VALUES (a, id, i, chunk)
        ON CONFLICT (account, asset, idx) DO UPDATE SET data = excluded.data;
    UPDATE norvane.accounts ac SET used_bytes = greatest(used + delta, 0) WHERE ac.id = a;
END
$$;

CREATE OR REPLACE FUNCTION norvane.complete_asset(id bytea) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
    s norvane.assets;
    n integer;
BEGIN
    SELECT * INTO s FROM norvane.assets WHERE account = a AND asset = id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'asset incomplete' USING ERRCODE = 'NV017';
    END IF;
    SELECT count(*) INTO n FROM norvane.asset_chunks WHERE account = a AND asset = id;
    IF n <> s.chunks THEN
        RAISE EXCEPTION 'asset incomplete' USING ERRCODE = 'NV017';
    END IF;
    UPDATE norvane.assets SET complete = true WHERE account = a AND asset = id;
END
$$;

CREATE OR REPLACE FUNCTION norvane.read_asset_chunk(id bytea, i integer) RETURNS bytea
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    d bytea;
BEGIN
    SELECT c.data INTO d FROM norvane.asset_chunks c JOIN norvane.assets s USING (account, asset)
     WHERE c.account = norvane.account() AND c.asset = id AND c.idx = i AND s.complete;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'unknown asset' USING ERRCODE = 'NV011';
    END IF;
    RETURN d;
END
$$;

DROP FUNCTION IF EXISTS norvane.subscriptions();
CREATE FUNCTION norvane.subscriptions() RETURNS TABLE (id text, zone bytea, channel text)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
    SELECT s.id, s.zone, s.channel FROM norvane.subscriptions s WHERE s.account = norvane.account() ORDER BY s.id
$$;

CREATE OR REPLACE FUNCTION norvane.save_subscription(sid text, z bytea, ch text) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
BEGIN
    IF octet_length(sid) > 128 OR (ch IS NOT NULL AND ch !~ '^norvane_[0-9a-f]{32}$') THEN
        RAISE EXCEPTION 'invalid subscription' USING ERRCODE = 'NV012';
    END IF;
    INSERT INTO norvane.subscriptions (account, id, zone, channel) VALUES (a, sid, z, ch)
        ON CONFLICT (account, id) DO UPDATE SET zone = excluded.zone, channel = excluded.channel;
END
$$;

-- The call of builds before version 2: the channel stays as the account's computers named it.
CREATE OR REPLACE FUNCTION norvane.save_subscription(sid text, z bytea) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    a bigint := norvane.account();
BEGIN
    IF octet_length(sid) > 128 THEN
        RAISE EXCEPTION 'invalid subscription' USING ERRCODE = 'NV012';
    END IF;
    INSERT INTO norvane.subscriptions (account, id, zone) VALUES (a, sid, z)
        ON CONFLICT (account, id) DO UPDATE SET zone = excluded.zone;
END
$$;

-- The channel builds before version 2 listened on; no notice goes there any more.
CREATE OR REPLACE FUNCTION norvane.channel() RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT 'norvane_' || norvane.account()::text $$;

-- The entry points to "norvane_client", when that role exists. A superuser who makes the role
-- after the schema was installed runs this once (SELECT norvane.grant_clients()).
CREATE OR REPLACE FUNCTION norvane.grant_clients() RETURNS boolean
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'norvane_client') THEN
        RETURN false;
    END IF;
    GRANT USAGE ON SCHEMA norvane TO norvane_client;
    GRANT EXECUTE ON FUNCTION
        norvane.hello(), norvane.room(), norvane.create_account(), norvane.keyring(),
        norvane.add_key(integer, bytea, bytea),
        norvane.list_zones(), norvane.save_zone(bytea), norvane.delete_zone(bytea), norvane.database_changes(bigint),
        norvane.zone_changes(bytea, bigint, integer), norvane.fetch_row(bytea, bytea),
        norvane.modify(bytea, text, bytea[], bigint[], uuid[], bytea[], bytea[], bigint[], uuid[], bytea[]),
        norvane.modify(bytea, text, bytea[], bigint[], uuid[], bytea[], bytea[], bigint[], uuid[]),
        norvane.assets_missing(bytea[]), norvane.asset_chunks_present(bytea),
        norvane.put_asset_chunk(bytea, bigint, integer, integer, bytea), norvane.complete_asset(bytea),
        norvane.read_asset_chunk(bytea, integer), norvane.subscriptions(), norvane.save_subscription(text, bytea),
        norvane.save_subscription(text, bytea, text), norvane.channel()
    TO norvane_client;
    RETURN true;
END
$$;

-- Nothing but these entry points reaches a client role. The role is made here only by an owner
-- allowed to make roles; an owner without that right is the one account of its database until
-- an administrator makes the role (the set-up prints the statements).
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA norvane FROM PUBLIC;
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'norvane_client')
       AND (SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user) THEN
        CREATE ROLE norvane_client NOLOGIN;
    END IF;
END
$$;
SELECT norvane.grant_clients();

COMMIT;
