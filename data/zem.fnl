modern modern.fnt
roman roman.fnt
futura futura.fnt
futuram futuram.fnt
greek greek.fnt
