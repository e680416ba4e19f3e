"""The program's own texts, as the tests look for them, and what a password
is."""

TITLE = "Password Generator"
POOL = set("abcdefghijklmnopqrstuvxyzABCDEFGHIJKLMNOPQRSTUVXYZ0123456789[]{}()*/,.@$")
LABEL = "Click button,\u00b4\nselect with cursor,\nUse CTRL-C to copy"


def is_password(text):
    return text is not None and len(text) == 10 and len(set(text)) == 10 and set(text) <= POOL
