"""Stand-in for the host's fixed settings: the font face of its dialogs."""

tipoLetra = "DejaVu Sans"
