#!/usr/bin/env python3
"""Reference model of one simulated motor's move, written apart from the C++ code.

It follows the move as the simulated motor computes it: the ramp distance, the trapezoidal or
triangular profile, and the 10 ms step with its phases chosen by position, the end tests and
their status bits. Two changes to the plain computation are part of the model:
  - a start copies target, speed and acceleration into the running move, so setters during a
    move change only the buffered values; in velocity mode a start at a speed below 1 stops;
  - a cruising or decelerating tick that would leave the position unchanged short of the
    target moves it one count towards the target.

Usage: simulated_motion_reference.py CASE...   prints one trace per case:
  a case is "name:start:negLimit:posLimit:op,op,..." with ops
    P<target>/<v>/<a>   goToPosition          V<v>/<a>   goWithVelocity
    T<n>                n ticks (or until stopped when n is '*')
  each printed line is "name tick position Bt Br Bl Bo Bp Bm registered".
"""

import sys

INT32_MIN = -(2 ** 31)
INT32_MAX = 2 ** 31 - 1
NO_VALUE = -31913


class Overflow(Exception):
    pass


def check32(x):
    if x < INT32_MIN or x > INT32_MAX:
        raise Overflow()
    return x


def nearest(x):
    """Round a double to the nearest 32-bit integer, halves to the even neighbour."""
    r = round(x)  # Python rounds halves to even on the exact binary value
    return check32(int(r))


class Motor:
    def __init__(self, position, neg_limit, pos_limit):
        self.position = position
        self.neg_limit = neg_limit
        self.pos_limit = pos_limit
        self.mode = "MP"
        self.direction = 1
        # buffered values, as the setters leave them
        self.target = 0
        self.velocity = 0
        self.acceleration = 0
        # the running move
        self.run_target = 0
        self.run_velocity = 0
        self.run_acceleration = 0
        self.p1 = self.p2 = self.p3 = 0
        self.clock = 0
        self.dec_ref = 0
        self.acc_time = 0
        self.exp_end = 0
        self.bits = {"Bt": 0, "Br": 0, "Bl": 0, "Bo": 0, "Bp": 0, "Bm": 0}
        self.registered = False

    # -- setters and moves --------------------------------------------------------------
    def reset(self):
        self.bits["Br"] = 0
        self.bits["Bl"] = 0

    def set_position_mode(self):
        self.mode = "MP"

    def set_velocity_mode(self):
        self.mode = "MV"
        self.target = 10000000

    def go_to_position(self, p, v, a):
        self.set_position_mode()
        self.target = p
        self.acceleration = 100 if a == NO_VALUE else a
        self.velocity = 500000 if v == NO_VALUE else v
        self.start_motion()

    def go_with_velocity(self, v, a):
        self.reset()
        self.set_velocity_mode()
        self.acceleration = 100 if a == NO_VALUE else a
        self.velocity = 500000 if v == NO_VALUE else v
        self.start_motion()

    def start_motion(self):
        v = self.velocity
        a = self.acceleration
        if abs(v) < 1 and self.mode == "MV":
            self.stop_motion()
            return
        if abs(v) < 1 or a < 1:
            return  # refused: the running move, if any, goes on unchanged
        self.bits["Bt"] = 1
        self.bits["Bo"] = 0
        if self.mode == "MV" and v < 0:
            self.target = -self.target
            self.velocity = -v
            v = -v
        target = self.target
        r = nearest((((v / 64425.0) * (v / 64425.0)) * 4000.0) * 16.0 / a * 0.5)
        if self.position >= target:
            self.direction = -1
            d = check32(self.position - target)
        else:
            self.direction = 1
            d = check32(target - self.position)
        s = self.direction
        if 2.0 * r <= float(d):
            self.p1 = check32(self.position + check32(s * r))
            self.p2 = check32(self.p1 + check32(s * check32(d - check32(2 * r))))
            self.p3 = check32(self.p2 + check32(s * r))
        else:
            self.p1 = nearest(self.position + s * d / 2.0)
            self.p2 = self.p1
            self.p3 = nearest(self.p2 + s * d / 2.0)
        blocking = self.bits["Bm"] if s == -1 else self.bits["Bp"]
        if blocking == 1:
            self.stop_motion()
            return
        self.run_target = target
        self.run_velocity = v
        self.run_acceleration = a
        self.registered = True
        self.clock = 0

    def stop_motion(self):
        self.registered = False
        self.bits["Bt"] = 0

    # -- one tick -------------------------------------------------------------------------
    def step(self):
        self.clock = check32(self.clock + 10)
        a = self.run_acceleration
        v = self.run_velocity
        target = self.run_target
        clock = self.clock
        c = ((4000.0 / 16.0) * a) * (clock / 1000.0) * (10.0 / 1000.0)
        w = ((10.0 / 1000.0) * v) * (4000.0 / 64425.0)
        d = ((clock - self.dec_ref) / 1000.0) * (250.0 * a) * (10.0 / 1000.0)
        pos = self.position
        if self.direction == 1:
            if pos < self.p1:
                new = nearest(c + pos)
                self.dec_ref = clock
                self.acc_time = clock
                self.exp_end = check32(2 * clock)
            elif pos <= self.p2:
                new = self.creep(pos, nearest(w + pos), target)
                self.dec_ref = clock
                self.exp_end = check32(self.acc_time + clock)
            elif pos < self.p3:
                if clock == self.exp_end:
                    new = target
                else:
                    new = self.creep(pos, nearest((w + pos) - d), target)
            else:
                new = self.creep(pos, pos, target)
            self.position = new
            if self.position > self.pos_limit:
                if target > self.pos_limit:
                    self.bits["Br"] = 1
                    self.position = self.pos_limit
                    self.bits["Bp"] = 1
                    self.bits["Bo"] = 1
                else:
                    self.position = target
                    self.bits["Bm"] = 0
                    self.bits["Bo"] = 0
                self.stop_motion()
            elif self.position < target:
                self.bits["Bm"] = 0
            else:
                self.position = target
                self.bits["Bm"] = 0
                self.stop_motion()
        elif self.direction == -1:
            if pos > self.p1:
                new = nearest(pos - c)
                self.dec_ref = clock
                self.acc_time = clock
                self.exp_end = check32(2 * clock)
            elif pos >= self.p2:
                new = self.creep(pos, nearest(pos - w), target)
                self.dec_ref = clock
                self.exp_end = check32(self.acc_time + clock)
            elif pos > self.p3:
                if clock == self.exp_end:
                    new = target
                else:
                    new = self.creep(pos, nearest(d + (pos - w)), target)
            else:
                new = self.creep(pos, pos, target)
            self.position = new
            if self.position < self.neg_limit:
                if target < self.neg_limit:
                    self.bits["Bl"] = 1
                    self.position = self.neg_limit
                    self.bits["Bm"] = 1
                    self.bits["Bo"] = 1
                else:
                    self.position = target
                    self.bits["Bp"] = 0
                    self.bits["Bo"] = 0
                self.stop_motion()
            elif self.position > target:
                self.bits["Bp"] = 0
            else:
                self.position = target
                self.bits["Bp"] = 0
                self.stop_motion()

    @staticmethod
    def creep(old, new, target):
        """A tick that would not move short of the target moves one count towards it."""
        if new == old and old != target:
            return old + (1 if target > old else -1)
        return new


def parse_op(op):
    kind, rest = op[0], op[1:]
    if kind == "T":
        return ("T", rest)
    numbers = [int(x) for x in rest.split("/")]
    return (kind, numbers)


def run_case(case_text, out):
    name, start, neg, pos, ops = case_text.split(":", 4)
    m = Motor(int(start), int(neg), int(pos))
    tick = 0

    def emit():
        b = m.bits
        out.write("%s %d %d %d %d %d %d %d %d %d\n" % (
            name, tick, m.position, b["Bt"], b["Br"], b["Bl"], b["Bo"], b["Bp"], b["Bm"],
            1 if m.registered else 0))

    emit()
    for op in ops.split(","):
        kind, arg = parse_op(op)
        if kind == "P":
            m.go_to_position(*arg)
            emit()
        elif kind == "V":
            m.go_with_velocity(*arg)
            emit()
        elif kind == "T":
            limit = None if arg == "*" else int(arg)
            n = 0
            while m.registered and (limit is None or n < limit):
                m.step()
                tick += 1
                n += 1
                emit()
                if limit is None and n > 50000000:
                    raise RuntimeError("move did not end")


def main(argv):
    for case_text in argv[1:]:
        run_case(case_text, sys.stdout)


if __name__ == "__main__":
    main(sys.argv)
