#!/usr/bin/env python3
"""Adds a school class from a roster file to a program folder's DB, with a pass by every participant.

For looking at windows and workbooks with realistic data:
    scripts/look/make-class-db.py build/program ../shared/data/roster-7b.csv [--members N] [--seed S]
Each participant's pass is simulated from a hidden standing of every member plus the rater's own noise on every
comparison, so that the results look like a real class's; the passes keep their answers pair by pair. The fourth
participant answers at random, and the last one's sheet is left as if typed in by hand (no answers). Scores follow
the method: 2 for each member judged lower, 1 for each tie.
"""
import argparse
import csv
import datetime
import os
import random
import sqlite3


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program_dir")
    ap.add_argument("roster")
    ap.add_argument("--members", type=int, default=0, help="repeat the roster up to this many members")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--name", default="7 «Б» класс")
    args = ap.parse_args()
    rnd = random.Random(args.seed)

    with open(args.roster, encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter=";"))[1:]
    members = [(int(r[0]), r[1], r[2] == "1", r[3] == "1", r[4]) for r in rows if r]
    if args.members > len(members):
        base = list(members)
        while len(members) < args.members:
            k = len(members)
            n, fio, m, e, c = base[k % len(base)]
            members.append((k + 1, f"{fio} {k // len(base) + 1}", True, False, c))
    elif args.members:
        members = members[: args.members]

    db = os.path.join(args.program_dir, "DB")
    con = sqlite3.connect(os.path.join(db, "DB.DAT"))
    for name in ("Group", "User", "Test", "Pairs"):
        con.execute(f"ATTACH ? AS {name}DB", (os.path.join(db, name + ".DAT"),))
    db_id = con.execute("SELECT MIN(DB_ID) FROM DB").fetchone()[0]
    group_id = 1 + con.execute("SELECT COALESCE(MAX(Group_ID), 0) FROM \"GROUP\"").fetchone()[0]
    men_id = 1 + con.execute("SELECT COALESCE(MAX(Men_ID), 0) FROM USER").fetchone()[0]
    with con:
        con.execute("INSERT INTO \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test, Comments) VALUES (?,?,?,?,?)",
                    (group_id, db_id, args.name, datetime.date.today().isoformat(),
                     "Повторное оценивание после зимних каникул; классный руководитель присутствовал."))
        ids = []
        for k, (num, fio, member, expert, comment) in enumerate(members):
            con.execute("INSERT INTO USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, Comments, "
                        "IsMemberN, IsExpertN) VALUES (?,?,?,?,?,?,?,?,?)",
                        (men_id + k, group_id, num, fio, int(member), int(expert), comment, int(member),
                         int(expert)))
            ids.append(men_id + k)
        n = len(ids)
        ability = {m: rnd.gauss(0, 1) for m in ids}
        moral = {m: rnd.gauss(0, 1) for m in ids}
        participants = [rater for rater, m in zip(ids, members) if m[2]]
        for rater, (_, _, member, _, _) in zip(ids, members):
            if not member:
                continue
            noise = rnd.uniform(0.2, 0.8)
            at_random = len(participants) > 3 and rater == participants[3]
            by_hand = rater == participants[-1]
            for criterion, standing in ((0, ability), (1, moral)):
                seen = {m: standing[m] + rnd.gauss(0, noise) for m in ids}
                score = {m: 0 for m in ids}
                for i in range(n):
                    for j in range(i + 1, n):
                        a, b = ids[i], ids[j]
                        d = seen[a] - seen[b] + rnd.gauss(0, noise)
                        answer = rnd.randrange(3) if at_random else 1 if abs(d) < 0.1 else 2 if d > 0 else 0
                        score[a] += answer
                        score[b] += 2 - answer
                        if not by_hand:
                            con.execute("INSERT INTO PAIRS (ID_Group, ID_Test, Criterion, ID_First, ID_Second, "
                                        "Answer) VALUES (?,?,?,?,?,?)", (group_id, rater, criterion + 1, a, b, answer))
                if criterion == 0:
                    c_scores = score
                else:
                    m_scores = score
            for m in ids:
                con.execute("INSERT INTO TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) VALUES (?,?,?,?,?)",
                            (group_id, rater, m, c_scores[m], m_scores[m]))
    print(f"group {group_id}: {n} members")


if __name__ == "__main__":
    main()
