"""The `validate=` argument: leave-one-out, systematic groups or random
subsets, as the engines' (kind, groups, factor)."""

import re


class Validation:
    def __init__(self, kind, groups, factor, text):
        self.kind, self.groups, self.factor, self.text = kind, groups, factor, text

    @property
    def systematic(self):
        return self.kind == 1

    def cycles(self, n):
        """The cycles the engines plan over n training samples."""
        if self.systematic:
            return n if self.groups < 1 else min(n, self.groups)
        if 0 < self.groups < n:
            return max(2, int(self.groups * self.factor))
        return max(1, int(n * self.factor))

    def describe(self, n):
        if self.systematic and self.groups < 1:
            return f"leave-one-out, {self.cycles(n)} cycles"
        if self.systematic:
            return f"{self.cycles(n)} systematic groups"
        return f"{self.cycles(n)} random cycles ({self.text})"

    def __repr__(self):
        return f"Validation({self.text!r})"


def parse_validation(validate):
    """"loo"; "groups:G" or an int G >= 2 (systematic groups); "random:G,F"
    (random subsets: G groups, 0 for single samples, F cycles per group)."""
    if isinstance(validate, Validation):
        return validate
    if isinstance(validate, bool):
        raise ValueError(f"validate={validate!r}: expected 'loo', 'groups:G' or 'random:G,F'")
    if isinstance(validate, int):
        validate = f"groups:{validate}"
    text = str(validate)
    if text == "loo":
        return Validation(1, 0, 1.0, text)
    m = re.fullmatch(r"groups:(\d+)", text)
    if m and int(m.group(1)) >= 2:
        return Validation(1, int(m.group(1)), 1.0, text)
    m = re.fullmatch(r"random:(\d+),([0-9.eE+-]+)", text)
    if m:
        try:
            factor = float(m.group(2))
        except ValueError:
            factor = -1.0
        if 0.0 < factor <= 1e6 and int(m.group(1)) < 2**31:
            return Validation(2, int(m.group(1)), factor, text)
    raise ValueError(f"validate={validate!r}: expected 'loo', 'groups:G' (G from 2) or "
                     "'random:G,F' (G groups, 0 for single samples; F cycles per group, above 0)")
