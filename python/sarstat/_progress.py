"""The progress of an engine's validation cycles: a tqdm bar, a caller's
callback, or nothing. Ctrl-C is honoured in every case (the compiled core
checks for it at every cycle)."""


class Progress:
    """The callback handed to the core for one engine call.

    `progress` True draws a tqdm bar (on stderr) labelled `label`; False or
    None draws nothing; a callable is called as progress(step, count) before
    validation cycle `step` of `count` runs and stops the run by returning
    False (the call then raises KeyboardInterrupt)."""

    def __init__(self, progress, label):
        self._bar = None
        self._label = label
        if callable(progress):
            self.callback = progress
        elif progress:
            self.callback = self._draw
        else:
            self.callback = None

    def _draw(self, step, count):
        if self._bar is None:
            try:
                from tqdm.auto import tqdm
            except ImportError:  # the bar is optional
                self.callback = None
                return True
            self._bar = tqdm(total=count, desc=self._label, unit="cycle", leave=False)
        # update() lets tqdm limit how often the bar is drawn.
        self._bar.update(max(step - 1, 0) - self._bar.n)
        return True

    def close(self):
        if self._bar is not None:
            self._bar.close()
            self._bar = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
